// A new machine with the connection to the Service Control Manager open, and a look at the
// service database that tells whether an operation changed it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fake.h"
#include "fresh_process.h"
#include "service/service_control.h"

// The driver that the service-layer tests install, start, stop and remove.
inline constexpr char kName[] = "mydrv";
inline constexpr char kPath[] = "C:\\drivers\\mydrv.sys";

class ServiceTest : public FreshProcess {
 protected:
  void SetUp() override {
    FreshProcess::SetUp();
    OpenServiceManager();
    ASSERT_NE(nullptr, ScmHandle);
    fake::calls.clear();
  }

  // Closes the connection when the test has not done so, and checks that nothing stayed open.
  void TearDown() override {
    CloseServiceManager();
    EXPECT_EQ(0, fake::OpenHandleCount());
    EXPECT_EQ(0, fake::LiveAllocations());
  }
};

// Every field of every entry, so that two looks compare whole.
inline std::map<std::string, std::string> Database() {
  std::map<std::string, std::string> look;
  for (const auto& e : fake::services) {
    const fake::Service& s = e.second;
    look[e.first] = s.name + "|" + s.displayName + "|" + std::to_string(s.type) + "|" + std::to_string(s.startType) +
                    "|" + std::to_string(s.errorControl) + "|" + s.imagePath + "|" + std::to_string(s.state) + "|" +
                    (s.markedForDelete ? "marked" : "-");
  }
  return look;
}
