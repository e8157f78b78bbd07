// A fixture for tests that run program code: a new machine (fake::Reset) and a new process
// (the process-wide values as at start). A table's row calls StartFresh to begin as a test does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "base/globals.h"
#include "fake.h"
#include "service/service_control.h"
#include "service/service_lock.h"
#include "texts.h"

class FreshProcess : public ::testing::Test {
 protected:
  void SetUp() override { StartFresh(); }

  virtual void StartFresh() {
    fake::Reset();
    RunMode = RunModeFlags();
    RunOutcome = 0;
    memset(DriverPath, 0, sizeof DriverPath);
    memset(SettingsPath, 0, sizeof SettingsPath);
    AppInstance = reinterpret_cast<HINSTANCE>(0x400000);
    ScmHandle = nullptr;
    DesktopUnseen = false;
    ServiceLock = nullptr;
  }
};

// Machines that a table's row starts from, with the driver kDriver as service "mydrv".
inline void Fresh() {}
inline void Installed() { fake::AddService("mydrv", kDriver); }
inline void Running() { fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING; }
inline void StartFails() { fake::FailNext("StartServiceA", 31); }  // ERROR_GEN_FAILURE, as a failing DriverEntry gives
