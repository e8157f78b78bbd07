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

// The lock name of a service name given in UTF-8, as the program holds it on codePage.
std::string LockName(const std::string& serviceName, UINT codePage = CP_UTF8) {
  fake::Reset();
  fake::system.codePage = codePage;
  std::string bytes = fake::Encode(fake::Utf16(serviceName), false, nullptr);
  WCHAR lockName[LOCK_NAME_BUFFER];
  std::fill(std::begin(lockName), std::end(lockName), static_cast<WCHAR>(0xFFFF));
  MakeServiceLockName(bytes.c_str(), lockName);
  size_t length = 0;
  while (length < LOCK_NAME_BUFFER && lockName[length]) ++length;
  EXPECT_LT(length, static_cast<size_t>(LOCK_NAME_BUFFER)) << "not terminated";
  return fake::Utf8(std::u16string(lockName, length));
}

const std::string kWhole = "Global\\Tavrin.";
const std::string kDigest = "Global\\Tavrin#";
const char kKatakanaDi[] = "\xE3\x83\x82";  // U+30C2; on 932 the pair 83 61, whose trail byte reads as 'a'
const char kEmoji[] = "\xF0\x9F\x98\x80";   // U+1F600: two UTF-16 units

// Entries are registry keys, which ignore case over all of Unicode: so does the lock.
TEST(ServiceLockName, NamesOneServiceAlikeWhateverTheCase) {
  struct {
    std::string name;
    UINT codePage;
    std::string lock;
  } const cases[] = {
      {"mydrv", CP_UTF8, kWhole + "MYDRV"},
      {"MyDrv", CP_UTF8, kWhole + "MYDRV"},
      {"my-drv_2 x.y", CP_UTF8, kWhole + "MY-DRV_2 X.Y"},
      {"\xC3\xA4tsch", CP_UTF8, kWhole + "\xC3\x84TSCH"},  // "ätsch"
      {"\xC3\x84tsch", CP_UTF8, kWhole + "\xC3\x84TSCH"},  // "Ätsch"
      {"\xEF\xBD\x94"
       "avsample",
       CP_UTF8,
       kWhole + "\xEF\xBC\xB4"
                "AVSAMPLE"},  // fullwidth "ｔ"
      {"\xEF\xBC\xB4"
       "avsample",
       CP_UTF8,
       kWhole + "\xEF\xBC\xB4"
                "AVSAMPLE"},                                                                       // fullwidth "Ｔ"
      {"\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD", CP_UTF8, kWhole + "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D"},  // Cyrillic
      {"\xC3\xA9t\xC3\xA9", 1252, kWhole + "\xC3\x89T\xC3\x89"},                                   // "été" on 1252
      // On 932 a trail byte is no letter: the character stays, and so does a different one.
      {std::string("d") + kKatakanaDi, 932, kWhole + "D" + kKatakanaDi},
      {"d\xE3\x82\xA2", 932, kWhole + "D\xE3\x82\xA2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " on " + std::to_string(c.codePage));
    EXPECT_EQ(c.lock, LockName(c.name, c.codePage));
  }
}

// The fold at the ends of each range of letters, and next to them: two names share a lock
// exactly when the platform's upper case makes them one.
TEST(ServiceLockName, FoldsLettersAtTheEndsOfTheirRangesAndNothingBeside) {
  struct {
    const char* a;
    const char* b;
    bool oneLock;
  } const cases[] = {
      {"a", "A", true},
      {"z", "Z", true},
      {"A", "a", true},
      {"Z", "z", true},
      {"@", "`", false},                       // the units before A and before a
      {"[", "{", false},                       // and after Z and after z
      {"\xC3\xA0", "\xC3\x80", true},          // "à", "À": the first of Latin-1's letters
      {"\xC3\xBE", "\xC3\x9E", true},          // "þ", "Þ": the last
      {"\xC3\xB7", "\xC3\x97", false},         // "÷", "×": no letters, between them
      {"\xC3\xBF", "\xC5\xB8", true},          // "ÿ", "Ÿ": its upper case lies outside Latin-1
      {"\xC3\xBF", "\xC3\x9F", false},         // "ÿ", "ß": not 0x20 apart in that sense
      {"\xC3\xA4", "a", false},                // "ä" is no "a"
      {"\xC3\x84", "A", false},                // "Ä" is no "A"
      {"\xEF\xBD\x81", "\xEF\xBC\xA1", true},  // fullwidth "ａ", "Ａ"
      {"\xEF\xBD\x9A", "\xEF\xBC\xBA", true},  // fullwidth "ｚ", "Ｚ"
      {"\xEF\xBD\x81", "a", false},            // fullwidth "ａ" is no "a"
      {"\xD0\xB0", "\xD0\x90", true},          // Cyrillic "а", "А"
      {"\xD1\x8F", "\xD0\xAF", true},          // Cyrillic "я", "Я"
      {"\xD1\x91", "\xD0\x81", true},          // Cyrillic "ё", "Ё"
      {"\xD0\xB0", "a", false},                // Cyrillic "а" is no Latin "a"
      {"\xD0\x90", "A", false},                // Cyrillic "А" is no Latin "A"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ(c.oneLock, LockName(std::string("drv") + c.a) == LockName(std::string("drv") + c.b));
    // A digest folds the same: a name past the whole form, ending in each.
    EXPECT_EQ(c.oneLock, LockName(std::string(254, 'n') + c.a) == LockName(std::string(254, 'n') + c.b));
  }
}

std::string Repeat(const std::string& piece, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// The limits count UTF-16 units, whatever the bytes.
TEST(ServiceLockName, LongNamesTakeADigestOfTheirOwnForm) {
  ASSERT_EQ(245, LOCK_NAME_WHOLE);
  struct {
    const char* what;
    std::string name;
    UINT codePage;
    bool whole;
  } const cases[] = {
      {"245 one-byte letters", std::string(245, 'a'), CP_UTF8, true},
      {"245 three-byte letters", Repeat(kKatakanaDi, 245), CP_UTF8, true},
      {"243 letters and a four-byte character", std::string(243, 'a') + kEmoji, CP_UTF8, true},
      {"245 two-byte letters on 932", Repeat(kKatakanaDi, 245), 932, true},
      {"246 one-byte letters", std::string(246, 'a'), CP_UTF8, false},
      {"246 three-byte letters", Repeat(kKatakanaDi, 246), CP_UTF8, false},
      {"244 letters and a four-byte character", std::string(244, 'a') + kEmoji, CP_UTF8, false},
      {"255 two-byte letters on 932", Repeat(kKatakanaDi, 255), 932, false},
      {"253 letters and a four-byte character", std::string(253, 'a') + kEmoji, CP_UTF8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lock = LockName(c.name, c.codePage);
    if (c.whole) {
      // The longest name that stands whole makes the longest name the platform takes: 259 units.
      EXPECT_EQ(kWhole, lock.substr(0, kWhole.size()));
      EXPECT_LE(fake::Utf16(lock).size(), 259u);
      continue;
    }
    EXPECT_EQ(kDigest, lock.substr(0, kDigest.size()));
    EXPECT_EQ(kDigest.size() + 16, lock.size());
    EXPECT_EQ(std::string::npos, lock.find_first_not_of("0123456789abcdef", kDigest.size())) << lock;
  }
  EXPECT_EQ(259u, fake::Utf16(LockName(Repeat(kKatakanaDi, 245))).size());
  // Case still makes no difference; one unit anywhere does.
  std::string other255(255, 'a');
  other255[3] = 'b';
  EXPECT_EQ(LockName(std::string(255, 'a')), LockName(std::string(255, 'A')));
  EXPECT_EQ(LockName(Repeat("\xC3\xA4", 255)), LockName(Repeat("\xC3\x84", 255)));
  EXPECT_NE(LockName(std::string(255, 'a')), LockName(other255));
  EXPECT_NE(LockName(std::string(246, 'a')), LockName(std::string(255, 'a')));
  EXPECT_NE(LockName(std::string(244, 'a') + kKatakanaDi, 932), LockName(std::string(244, 'a') + "\xE3\x82\xA2", 932));
}

// The platform takes the longest lock name, and the whole path from the name to the wait works.
class ServiceLockTaken : public FreshProcess {};

TEST_F(ServiceLockTaken, TheLongestNamesAreTakenByThePlatform) {
  for (std::string name : {std::string("n"), std::string(LOCK_NAME_WHOLE, 'n'), Repeat(kKatakanaDi, LOCK_NAME_WHOLE),
                           std::string(LOCK_NAME_WHOLE + 1, 'n'), Repeat(kKatakanaDi, 255)}) {
    SCOPED_TRACE(name.size());
    StartFresh();
    EXPECT_EQ(0u, TakeServiceLock(name.c_str()));
    EXPECT_NE("", fake::MutexOwnedHere());
    ReleaseServiceLock();
    EXPECT_EQ("", fake::MutexOwnedHere());
    EXPECT_EQ(0, fake::OpenMutexHandleCount());
  }
}

// A run holds one lock: a second take keeps the one it has and opens nothing more, and one
// release lets it go.
TEST_F(ServiceLockTaken, ASecondTakeInOneRunKeepsTheFirst) {
  for (const char* second : {"mydrv", "other"}) {
    SCOPED_TRACE(second);
    StartFresh();
    ASSERT_EQ(0u, TakeServiceLock("mydrv"));
    EXPECT_EQ(0u, TakeServiceLock(second));
    EXPECT_EQ(1, fake::OpenMutexHandleCount());
    EXPECT_EQ(1, fake::mutexes[kLock].recursion);
    EXPECT_EQ(0u, fake::mutexes.count("Global\\Tavrin.OTHER"));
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
      fake::FailNext("CreateMutexExW", c.createFails);
    User({fake::PressEscape});
    EXPECT_EQ(c.end, Run());
    EXPECT_EQ(std::vector<std::string>{c.box}, BoxTexts());
    // Nothing was done to the driver, nor even looked at, and no step ran: the user's Close alone.
    EXPECT_FALSE(fake::Called("OpenServiceA") || fake::Called("CreateServiceA"));
    EXPECT_EQ(c.end == 1 ? "IDCANCEL" : "", CommandsHandled());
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
      {"the box not read", I | S, [] { fake::FailNext("GetDlgItemTextW", ERROR_INVALID_HANDLE); }, kDriver,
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
    EXPECT_FALSE(fake::Called("CreateMutexExW"));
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
            locksBefore = Count("CreateMutexExW");
            fake::services.erase("mydrv");
          },
          [] { fake::Click(IDC_INSTALL); }, [] { fake::Click(IDC_START); }, [] { fake::Click(IDC_STOP); },
          [] { fake::Click(IDC_REMOVE); }, fake::PressEscape});
    Run();
    EXPECT_EQ(c.switches ? 1 : 0, locksBefore) << "the chain's own step takes it";
    EXPECT_EQ(locksBefore, Count("CreateMutexExW")) << "a click took the lock";
    EXPECT_TRUE(fake::Called("CreateServiceA mydrv")) << "the clicks did their operations";
    ExpectReleased();
  }
}

}  // namespace
