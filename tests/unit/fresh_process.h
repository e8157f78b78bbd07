// A fixture for tests that run program code: a new machine (fake::Reset) and a new process
// (the process-wide values as at start). A table's row calls StartFresh to begin as a test does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "base/globals.h"
#include "fake.h"
#include "service/service_lock.h"

class FreshProcess : public ::testing::Test {
 protected:
  void SetUp() override { StartFresh(); }

  virtual void StartFresh() {
    fake::Reset();
    RunMode = RunModeFlags();
    memset(DriverPath, 0, sizeof DriverPath);
    memset(SettingsPath, 0, sizeof SettingsPath);
    AppInstance = reinterpret_cast<HINSTANCE>(0x400000);
    ScmHandle = nullptr;
    DesktopUnseen = false;
    ServiceLock = nullptr;
  }
};
