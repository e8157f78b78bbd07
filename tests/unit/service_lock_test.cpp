// The machine-wide lock of a service name: its name, and how the chains take and release it
// when another run holds it, keeps it, or died holding it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "dialog_run.h"
#include "service/service_lock.h"
#include "texts.h"

namespace {

using namespace dialog_run;

const char kLock[] = "Global\\Tavrin.MYDRV";

// ---- The name

std::string LockName(const std::string& serviceName, bool cp932 = false) {
  unsigned char lead[256] = {};
  if (cp932)
    for (int b = 0; b < 256; ++b) lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  char lockName[LOCK_NAME_BUFFER];
  memset(lockName, '#', sizeof lockName);
  MakeServiceLockName(serviceName.c_str(), lead, lockName);
  EXPECT_LT(strlen(lockName), sizeof lockName) << "not terminated";
  return lockName;
}

const std::string kWhole = "Global\\Tavrin.";
const std::string kDigest = "Global\\Tavrin#";
const char kKatakana[] = "\x83\x61";  // on 932 one character whose trail byte reads as 'a'

TEST(ServiceLockName, NamesOneServiceAlikeWhateverTheCase) {
  struct {
    std::string name;
    bool cp932;
    std::string lock;
  } const cases[] = {
      {"mydrv", false, kWhole + "MYDRV"},
      {"MyDrv", false, kWhole + "MYDRV"},
      {"MYDRV", false, kWhole + "MYDRV"},
      {"my-drv_2 x.y", false, kWhole + "MY-DRV_2 X.Y"},
      {"\xe9t\xe9", false, kWhole + "\xe9T\xe9"},  // only ASCII letters are folded
      // A trail byte is no letter: the character stays, and so does a different one.
      {std::string("d") + kKatakana, true, kWhole + "D" + kKatakana},
      {"d\x83\x41", true, kWhole + "D\x83\x41"},
      // Without the code page the same bytes are two characters, the second a letter.
      {std::string("d") + kKatakana, false, kWhole + "D\x83" + "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lock, LockName(c.name, c.cp932));
  }
}

TEST(ServiceLockName, LongNamesTakeADigestOfTheirOwnForm) {
  const std::string a245(LOCK_NAME_WHOLE, 'a'), a246(LOCK_NAME_WHOLE + 1, 'a');
  ASSERT_EQ(245, LOCK_NAME_WHOLE);
  // The longest name that stands whole makes the longest name the platform takes: 259.
  EXPECT_EQ(kWhole + std::string(245, 'A'), LockName(a245));
  EXPECT_EQ(259u, LockName(a245).size());
  // On 932 the same, ending in a two-byte character, cut nowhere.
  std::string dbcs245 = std::string(243, 'a') + kKatakana;
  EXPECT_EQ(kWhole + std::string(243, 'A') + kKatakana, LockName(dbcs245, true));

  struct {
    std::string name;
    bool cp932;
  } const longNames[] = {
      {a246, false},
      {std::string(255, 'a'), false},
      {std::string(244, 'a') + kKatakana, true},
      {std::string(253, 'a') + kKatakana, true},
  };
  for (const auto& c : longNames) {
    SCOPED_TRACE(c.name.size());
    std::string lock = LockName(c.name, c.cp932);
    EXPECT_EQ(kDigest, lock.substr(0, kDigest.size()));
    EXPECT_EQ(kDigest.size() + 16, lock.size());
    EXPECT_EQ(std::string::npos, lock.find_first_not_of("0123456789abcdef", kDigest.size())) << lock;
  }
  // Case still makes no difference; one byte anywhere does.
  std::string upper255(255, 'A'), other255(255, 'a');
  other255[3] = 'b';
  EXPECT_EQ(LockName(std::string(255, 'a')), LockName(upper255));
  EXPECT_NE(LockName(std::string(255, 'a')), LockName(other255));
  EXPECT_NE(LockName(a246), LockName(std::string(255, 'a')));
  EXPECT_NE(LockName(std::string(244, 'a') + kKatakana, true), LockName(std::string(244, 'a') + "\x83\x41", true));
}

// The platform takes the longest lock name, and the whole path from the name to the wait works.
class ServiceLockTaken : public FreshProcess {};

TEST_F(ServiceLockTaken, TheLongestNamesAreTakenByThePlatform) {
  for (size_t length : {size_t(1), size_t(LOCK_NAME_WHOLE), size_t(LOCK_NAME_WHOLE + 1), size_t(255)}) {
    SCOPED_TRACE(length);
    StartFresh();
    EXPECT_EQ(0u, TakeServiceLock(std::string(length, 'n').c_str()));
    EXPECT_NE("", fake::MutexOwnedHere());
    ReleaseServiceLock();
    EXPECT_EQ("", fake::MutexOwnedHere());
    EXPECT_EQ(0, fake::OpenMutexHandleCount());
  }
}

// ---- The chains with the lock

class ServiceLockRun : public DialogRun {
 protected:
  fake::Mutex& Lock() { return fake::mutexes[kLock]; }
  // The lock is neither held nor open once the run has ended.
  void ExpectReleased() {
    EXPECT_EQ("", fake::MutexOwnedHere());
    EXPECT_EQ(0, fake::OpenMutexHandleCount());
  }
};

// The other run installs the driver from elsewhere and starts it, then lets go.
void OtherRunInstalls() {
  fake::AddService("mydrv", "C:\\other\\mydrv.sys", SERVICE_AUTO_START).state = SERVICE_RUNNING;
}

TEST_F(ServiceLockRun, AChainWaitsForTheOtherRunThenDoesItsOwnOnWhatItFinds) {
  struct {
    const char* what;
    fake::Mutex::Other other;
    DWORD grantedAccess;
  } const cases[] = {
      {"released", fake::Mutex::RELEASES, MUTEX_ALL_ACCESS},
      {"abandoned: its holder ended without releasing it", fake::Mutex::DIES, MUTEX_ALL_ACCESS},
      // A lock that a run as SYSTEM made grants administrators these rights and no more.
      {"made by another account", fake::Mutex::RELEASES, SYNCHRONIZE | MUTEX_MODIFY_STATE | READ_CONTROL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(I | S, kDriver);
    Lock().other = c.other;
    Lock().otherRun = OtherRunInstalls;
    Lock().grantedAccess = c.grantedAccess;
    EXPECT_EQ(1, Run());
    EXPECT_EQ(std::vector<DWORD>{SERVICE_LOCK_WAIT_MS}, Lock().waits);
    // The wait came at start-up, before the run first looked at the entry.
    std::vector<std::string> calls;
    for (const fake::PlatformCall& call : fake::platformCalls) calls.push_back(call.function);
    auto wait = std::find(calls.begin(), calls.end(), "WaitForSingleObject");
    EXPECT_LT(wait, std::find(calls.begin(), calls.end(), "OpenServiceA"));
    EXPECT_EQ(fake::kInitDialog, fake::platformCalls[wait - calls.begin()].handling);
    EXPECT_TRUE(BoxTexts().empty());
    const fake::Service* s = fake::FindService("mydrv");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kDriver, s->imagePath);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), s->state);
    EXPECT_FALSE(s->markedForDelete);
    ExpectReleased();
  }
}

TEST_F(ServiceLockRun, ALockNotHadFailsTheFirstStepAndEndsTheChain) {
  struct {
    const char* what;
    int switches;
    DWORD createFails;  // the create's error; 0: held past the wait
    const char* box;    // the report of the first step
    INT_PTR end;        // the user closes a dialog that a stopped chain shows
    ResultCode outcome;
  } const cases[] = {
      {"install, silent, held", I | S, 0, "Install 'mydrv': Another run for this driver did not finish in time", 0,
       RESULT_LOCK_TIMED_OUT},
      {"install, confirm, held", I | C, 0, "Install 'mydrv': Another run for this driver did not finish in time", 0,
       RESULT_LOCK_TIMED_OUT},
      {"install, held: the chain stops", I, 0, "Install 'mydrv': Another run for this driver did not finish in time", 1,
       RESULT_LOCK_TIMED_OUT},
      {"install, silent, cannot be made", I | S, ERROR_ACCESS_DENIED, "Install 'mydrv': Access denied", 0, 5},
      {"install, silent, an object of another kind", I | S, ERROR_INVALID_HANDLE,
       "Install 'mydrv': Another program holds an object of the lock's name", 0, RESULT_LOCK_NAME_TAKEN},
      {"uninstall, silent, held", U | S, 0, "Stop 'mydrv': Another run for this driver did not finish in time", 0,
       RESULT_LOCK_TIMED_OUT},
      {"uninstall, held: the chain stops", U, 0, "Stop 'mydrv': Another run for this driver did not finish in time", 1,
       RESULT_LOCK_TIMED_OUT},
      {"uninstall, confirm, cannot be made", U | C, ERROR_ACCESS_DENIED, "Stop 'mydrv': Access denied", 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, kDriver);
    fake::AddService("mydrv", "C:\\old\\mydrv.sys").state = SERVICE_RUNNING;
    const auto before = fake::services;
    if (!c.createFails)
      Lock().other = fake::Mutex::KEEPS;
    else
      fake::FailNext("CreateMutexExA", c.createFails);
    User({fake::PressEscape});
    EXPECT_EQ(c.end, Run());
    EXPECT_EQ(std::vector<std::string>{c.box}, BoxTexts());
    // Nothing was done to the driver, nor even looked at, and no step ran: the user's Close alone.
    EXPECT_FALSE(fake::Called("OpenServiceA") || fake::Called("CreateServiceA"));
    EXPECT_EQ(c.end == 1 ? "2" : "", CommandsHandled());
    EXPECT_EQ(before.at("mydrv").state, fake::services.at("mydrv").state);
    EXPECT_EQ(c.outcome, RunOutcome) << "the run's outcome, stopped or ended";
    ExpectReleased();
  }
}

// The chain takes its lock on the name that the path box gives at start-up: a box that cannot be
// set or read, or is refused, names no driver to lock, and the chain ends as without the lock.
TEST_F(ServiceLockRun, NoNameToLockEndsTheChainAsALockNotHad) {
  struct {
    const char* what;
    int switches;
    std::function<void()> fail;
    std::string path;
    const char* box;
    ResultCode outcome;
  } const cases[] = {
      {"the box not read", I | S, [] { fake::FailNext("GetDlgItemTextA", ERROR_INVALID_HANDLE); }, kDriver,
       "Install '': Invalid service name", ERROR_INVALID_NAME},
      {"the box not set", U | S, [] { fake::FailNthCall("SetDlgItemTextA", 1, ERROR_NOT_ENOUGH_MEMORY); }, kDriver,
       "Stop '': Invalid service name", ERROR_INVALID_NAME},
      {"a name that would be cut", I | S, [] {}, "C:\\" + std::string(256, 'n'), "Install '': Invalid service name",
       ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, c.path.c_str());
    fake::AddService("mydrv", "C:\\old\\mydrv.sys").state = SERVICE_RUNNING;
    c.fail();
    EXPECT_EQ(0, Run());
    EXPECT_EQ(std::vector<std::string>{c.box}, BoxTexts());
    EXPECT_FALSE(fake::Called("CreateMutexExA"));
    EXPECT_EQ("", CommandsHandled()) << "no step ran without the lock";
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), fake::services.at("mydrv").state);
    EXPECT_EQ(c.outcome, RunOutcome);
  }
}

// The lock goes before anything that waits for a person: a box that ends or stops the chain, the
// confirmation, the dialog left open. Between the steps of a chain carried on under silent, a
// failure's box stands with the lock held: the chain is not over.
TEST_F(ServiceLockRun, IsReleasedBeforeAnyEndOfTheChain) {
  struct {
    const char* what;
    int switches;
    std::function<void()> machine;
    std::vector<std::string> locksAtBoxes;  // per box: "" free, or the lock held
    INT_PTR end;
  } const cases[] = {
      {"install succeeds", I | S, [] {}, {}, 1},
      {"install succeeds, confirmed", I | C, [] {}, {""}, 1},
      {"install fails: the chain stops", I, [] { fake::FailNext("CreateServiceA", 5); }, {""}, 1},
      {"install fails under silent: Start follows", I | S, [] { fake::FailNext("CreateServiceA", 5); }, {kLock, ""}, 0},
      {"start fails under silent", I | S, [] { fake::FailNext("StartServiceA", 31); }, {""}, 0},
      {"start fails: the chain stops", I, [] { fake::FailNext("StartServiceA", 31); }, {""}, 1},
      {"uninstall succeeds, confirmed", U | C, [] { OtherRunInstalls(); }, {""}, 1},
      {"stop fails: the chain stops", U, [] {}, {""}, 1},
      {"stop fails under silent: Remove follows", U | S, [] { fake::AddService("mydrv", kDriver); }, {kLock}, 1},
      {"remove fails under silent",
       U | S,
       [] {
         fake::FailNext("DeleteService", 5);
         OtherRunInstalls();
       },
       {""},
       0},
      // The start-up's own post is the first; the Install step's is the second.
      {"the post of Start is lost", I, [] { fake::FailNthCall("PostMessageA", 2, 5); }, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, kDriver);
    c.machine();
    User({[] { EXPECT_EQ("", fake::MutexOwnedHere()) << "the dialog waits for a person"; }, fake::PressEscape});
    EXPECT_EQ(c.end, Run());
    std::vector<std::string> locks;
    for (const fake::Box& b : fake::boxes) locks.push_back(b.lockHeld);
    EXPECT_EQ(c.locksAtBoxes, locks);
    ExpectReleased();
  }
}

// A person's clicks make one operation each and take no lock: in an interactive run, and in the
// dialog that a stopped chain leaves open.
TEST_F(ServiceLockRun, ButtonsTakeNoLock) {
  struct {
    const char* what;
    int switches;
  } const cases[] = {
      {"interactive", NONE},
      {"after a stopped install chain", I},
      {"after a stopped uninstall chain", U},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, kDriver);
    // A chain stops at its first step: the driver is running (install) or not there (uninstall).
    if (c.switches & I) fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;
    if (c.switches & I) fake::services.at("mydrv").keepsRunningAfterStop = true;
    int locksBefore = 0;
    User({[&] {
            locksBefore = Count("CreateMutexExA");
            fake::services.erase("mydrv");
          },
          [] { fake::Click(IDC_INSTALL); }, [] { fake::Click(IDC_START); }, [] { fake::Click(IDC_STOP); },
          [] { fake::Click(IDC_REMOVE); }, fake::PressEscape});
    Run();
    EXPECT_EQ(c.switches ? 1 : 0, locksBefore) << "the chain's own step takes it";
    EXPECT_EQ(locksBefore, Count("CreateMutexExA")) << "a click took the lock";
    EXPECT_TRUE(fake::Called("CreateServiceA mydrv")) << "the clicks did their operations";
    ExpectReleased();
  }
}

}  // namespace
