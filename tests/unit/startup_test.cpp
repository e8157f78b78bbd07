// Dialog start-up through the modal run: visibility and icon, the path, the connection, the
// driver's state, the move into place and the first command of a chain.
#include <gtest/gtest.h>

#include <string>

#include "dialog_run.h"
#include "service/service_name.h"
#include "texts.h"

namespace {

using namespace dialog_run;

// A typical test sets the switches and the path with Given, queues the user's actions with User,
// and calls Run, which returns once the dialog has ended. Only then does it look at the recorded
// calls, the boxes and the texts left in the controls. Order is checked by comparing the positions
// that At finds in the record of calls.
class Startup : public DriverOnDisk {};

TEST_F(Startup, InteractiveWithoutPathShowsAnEmptyDialogWithIcon) {
  // Queued before Run, because Run is modal: without an action that closes the dialog, an
  // interactive run would have nothing to end it.
  User({fake::PressEscape});
  EXPECT_EQ(1, Run());

  // An assertion, not an expectation: the next lines index handled[0].
  ASSERT_FALSE(handled.empty());
  EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), handled[0].message);
  EXPECT_EQ(TRUE, handled[0].result);
  EXPECT_TRUE(fake::dialog.visible);
  // A modal loop shows a dialog that is still hidden when it runs out of messages. A count of 0
  // proves that start-up did not leave the showing to the loop.
  EXPECT_EQ(0, fake::dialog.shownByLoop) << "start-up shows it itself";
  EXPECT_NE(nullptr, fake::dialog.classIcon);
  EXPECT_TRUE(fake::Called("LoadIconA AppIcon"));
  EXPECT_EQ("", Text(IDC_PATH));
  EXPECT_EQ("", Text(IDC_STATUS));
  EXPECT_TRUE(DefaultRadioChecked());
  EXPECT_EQ("enabled", Radios());
  EXPECT_TRUE(Enabled(IDC_START) && Enabled(IDC_STOP));
  // No path: the settings file and the connection, nothing else.
  EXPECT_TRUE(fake::Called("GetPrivateProfileStringA Recent filename C:\\Tools\\Tavrin.ini"));
  EXPECT_TRUE(fake::Called("OpenSCManagerA null null 0xf003f"));
  // An empty path gives an empty name, so there is no service to look up and the status line stays
  // blank.
  EXPECT_FALSE(fake::Called("OpenServiceA"));
  EXPECT_FALSE(fake::Called("PostMessageA"));
  EXPECT_TRUE(BoxTexts().empty());
}

// Each row is one state of the service and the status line it must give. The order of precedence
// shows in the rows for SERVICE_DISABLED: the text says disabled when the service is stopped, but
// running when it is running. A pending start counts as not started.
TEST_F(Startup, InteractiveShowsTheDriversStateAndFixesTheChoiceOnceInstalled) {
  struct {
    const char* what;
    bool installed;
    DWORD startType;
    DWORD state;
    const char* status;
    bool radiosEnabled;
  } const cases[] = {
      {"not installed", false, 0, 0, "Driver (or service) is not installed", true},
      {"stopped", true, SERVICE_DEMAND_START, SERVICE_STOPPED, "Driver/service exists, not started", false},
      {"stopped, disabled", true, SERVICE_DISABLED, SERVICE_STOPPED, "Driver (or service) is disabled", false},
      {"running", true, SERVICE_AUTO_START, SERVICE_RUNNING, "Driver (or service) is running", false},
      {"running wins over disabled", true, SERVICE_DISABLED, SERVICE_RUNNING, "Driver (or service) is running", false},
      {"start pending", true, SERVICE_DEMAND_START, SERVICE_START_PENDING, "Driver/service exists, not started", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous row left. Otherwise a box or an EnableWindow call from an earlier
    // row could satisfy or spoil the checks of this one.
    StartFresh();
    Given(NONE, kDriver);
    if (c.installed) fake::AddService("mydrv", kDriver, c.startType).state = c.state;
    User({fake::PressEscape});
    Run();
    EXPECT_EQ(kDriver, Text(IDC_PATH));
    EXPECT_EQ(c.status, Text(IDC_STATUS));
    EXPECT_EQ(c.radiosEnabled ? "enabled" : "disabled", Radios());
    // The radios are not a display of the installed start type: rows with SERVICE_AUTO_START and
    // SERVICE_DISABLED still show the default choice, merely greyed out.
    EXPECT_TRUE(DefaultRadioChecked()) << "whatever the real start type";
    EXPECT_TRUE(Enabled(IDC_START) && Enabled(IDC_STOP));
    // Starts at 1 and compares each radio with the one before it, so the EnableWindow calls must
    // follow the order of controls::kRadios.
    for (size_t r = 1; r < std::size(controls::kRadios); ++r)
      EXPECT_LT(At("EnableWindow " + controls::Name(controls::kRadios[r - 1].id)),
                At("EnableWindow " + controls::Name(controls::kRadios[r].id)));
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// The first half has no path from the command line and takes the remembered one. The second half
// has both, and the given path must win.
TEST_F(Startup, RemembersThePathOnlyWhenTheCommandLineGaveNone) {
  fake::SetProfileValue(kIni, "Recent", "filename", kDriver);
  User({fake::PressEscape});
  Run();
  EXPECT_EQ(kDriver, Text(IDC_PATH));
  EXPECT_EQ("Driver (or service) is not installed", Text(IDC_STATUS));

  StartFresh();
  fake::SetProfileValue(kIni, "Recent", "filename", kDriver);
  Given(NONE, "D:\\given.sys");
  User({fake::PressEscape});
  Run();
  EXPECT_EQ("D:\\given.sys", Text(IDC_PATH));
  // The remembered value is there to be found, so this shows that the file is not asked at all,
  // rather than asked and then overruled.
  EXPECT_FALSE(fake::Called("GetPrivateProfileStringA Recent"));
  // The blank after the name closes it: a longer name that merely begins with "given" does not
  // match.
  EXPECT_TRUE(fake::Called("OpenServiceA given "));
}

// With silent, or confirm, start-up does its queries but touches nothing the user would see. An
// install or uninstall switch also makes it post the first command of a chain; silent or confirm
// alone posts none.
TEST_F(Startup, UnattendedStaysHiddenWithoutIconOrState) {
  struct {
    const char* what;
    int switches;
    const char* posted;    // the chain's first command, or null
    const char* commands;  // every command the run handled
  } const cases[] = {
      {"install", I | S, "IDC_INSTALL", "IDC_INSTALL IDC_START"},
      {"uninstall", U | S, "IDC_STOP", "IDC_STOP IDC_REMOVE"},
      {"install and uninstall: install only", I | U | S, "IDC_INSTALL", "IDC_INSTALL IDC_START"},
      {"silent alone", S, nullptr, ""},
      {"confirm alone", C, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, kDriver);
    // Were the state shown, this service would set the status line to running and disable the
    // radios, so the absence of both is a real finding and not just the look of a driver that is
    // not installed.
    fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;  // a state that would disable the radios
    Run();
    // StartupCalled narrows the check to start-up. The chain's commands run later within the same
    // Run, and what they do to the dialog is no concern of this test.
    EXPECT_FALSE(StartupCalled("ShowWindow"));
    EXPECT_FALSE(fake::Called("LoadIconA"));
    EXPECT_EQ(nullptr, fake::dialog.classIcon);
    EXPECT_FALSE(StartupCalled("SetDlgItemTextA IDC_STATUS"));
    EXPECT_FALSE(StartupCalled("EnableWindow"));
    EXPECT_TRUE(DefaultRadioChecked());
    EXPECT_TRUE(StartupCalled("QueryServiceConfigW mydrv")) << "queried all the same";
    EXPECT_EQ(kDriver, Text(IDC_PATH));
    EXPECT_EQ(c.commands, CommandsHandled());
    if (c.posted) {
      // The command is posted, not carried out on the spot, so it is handled only after
      // WM_INITDIALOG has returned and the dialog is fully set up.
      EXPECT_TRUE(StartupCalled(std::string("PostMessageA ") + c.posted));
    } else {
      // Nothing posted: the loop shows the dialog at once, bare.
      EXPECT_FALSE(fake::Called("PostMessageA"));
      EXPECT_EQ(1, fake::dialog.shownByLoop);
      EXPECT_EQ("", Text(IDC_STATUS));
    }
  }
}

// Without the connection the run ends with 0, whatever the switches. Silent alone decides about
// the box: with S | C there is none, with C there is one.
TEST_F(Startup, WithoutConnectionEndsWithZeroBeforeAnythingElse) {
  struct {
    const char* what;
    int switches;
    bool box;
  } const cases[] = {
      {"interactive", NONE, true},
      {"silent", S, false},
      {"confirm", C, true},
      {"silent and confirm", S | C, false},
      {"install, uninstall and move", I | U | M, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, kDriver);
    // Fails the next OpenSCManagerA call, the one start-up makes, which leaves ScmHandle null.
    fake::FailNext("OpenSCManagerA", ERROR_ACCESS_DENIED);
    User({fake::PressEscape});
    EXPECT_EQ(0, Run());
    EXPECT_EQ(nullptr, ScmHandle);
    // Must stop the test on a wrong count, since boxes[0] is read below.
    ASSERT_EQ(c.box ? 1u : 0u, fake::boxes.size());
    if (c.box) {
      const fake::Box& box = fake::boxes[0];
      EXPECT_EQ("Can't connect to service control manager", box.text);
      EXPECT_NE(nullptr, box.owner) << "owned by the dialog";
      EXPECT_EQ("Tavrin", box.caption);
      EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), box.type);
      // The box is owned by the dialog, so it has to be shown and dismissed while the dialog still
      // exists. Ending first would leave it without its owner.
      EXPECT_LT(At("MessageBoxA"), At("EndDialog 0"));
    }
    EXPECT_EQ(TRUE, handled[0].result);
    EXPECT_EQ(1u, handled.size()) << "nothing handled after the end";
    EXPECT_FALSE(fake::Called("OpenServiceA"));
    EXPECT_FALSE(fake::Called("CopyFileA"));
    EXPECT_FALSE(fake::Called("PostMessageA"));
  }
}

// The move switch by itself does not make a run unattended: the dialog is shown with icon and
// state first, and the copy follows.
TEST_F(Startup, MoveAloneIsInteractiveAndCopiesAfterShowingTheState) {
  Given(M, kDriver);
  User({fake::PressEscape});
  Run();
  EXPECT_TRUE(fake::dialog.visible);
  EXPECT_NE(nullptr, fake::dialog.classIcon);
  EXPECT_EQ("new image", fake::files.contents[kDriversCopy]);
  EXPECT_TRUE(fake::Called(std::string("CopyFileA ") + kDriver + " -> " + kDriversCopy));
  // The line above would also match a call that ends in failIfExists. This one rules that out: the
  // copy must overwrite a file already in place, or a driver could not be updated.
  EXPECT_FALSE(fake::Called("CopyFileA " + std::string(kDriver) + " -> " + kDriversCopy + " failIfExists"));
  EXPECT_LT(At("SetDlgItemTextA IDC_STATUS Driver (or service) is not installed"), At("CopyFileA"));
  // The box and every later command name the copy; the status line keeps the state from before.
  EXPECT_EQ(kDriversCopy, Text(IDC_PATH));
  // DriverPath and the box must change together. If only one named the copy, the user would see
  // one file and the commands would use another.
  EXPECT_STREQ(kDriversCopy, DriverPath);
  EXPECT_EQ("Driver (or service) is not installed", Text(IDC_STATUS));
  // Redirection is off for the copy alone.
  EXPECT_TRUE(fake::files.copiedWithRedirectionDisabled);
  // On 64-bit Windows, a 32-bit process that opens a path under System32 is sent to SysWOW64. The
  // copy needs this off to reach the real drivers directory, and it must come back on afterwards
  // because the setting holds for everything the thread opens later.
  EXPECT_FALSE(fake::files.redirectionDisabled);
  EXPECT_LT(At("Wow64DisableWow64FsRedirection"), At("CopyFileA"));
  EXPECT_LT(At("CopyFileA"), At("Wow64RevertWow64FsRedirection"));
  // The destination is settled before the copy and not worked out a second time after it.
  EXPECT_FALSE(CalledAfter("CopyFileA", "GetSystemDirectoryW"));
}

TEST_F(Startup, MoveGoesOverTheInstalledImageOrNowhere) {
  struct {
    const char* what;
    const char* driverPath;
    const char* imagePath;  // the installed entry's, or null
    const char* copiedTo;   // or null: no copy
  } const cases[] = {
      {"installed: over its image file", kDriver, "\\??\\D:\\old\\mydrv.sys", "D:\\old\\mydrv.sys"},
      {"not installed: into the drivers directory", kDriver, nullptr, kDriversCopy},
      {"already there but for the case of letters", "C:\\WINDOWS\\System32\\DRIVERS\\MyDrv.SYS", nullptr, nullptr},
      {"installed image is the file itself", kDriver, "c:\\DRV\\mydrv.sys", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(M, c.driverPath);
    // The rows use different source paths, so each needs its own file on the fake disk.
    fake::files.contents[c.driverPath] = "new image";
    if (c.imagePath) fake::AddService("mydrv", c.imagePath);
    User({fake::PressEscape});
    Run();
    if (c.copiedTo) {
      EXPECT_TRUE(fake::Called(std::string("CopyFileA ") + c.driverPath + " -> " + c.copiedTo));
      EXPECT_EQ(c.copiedTo, Text(IDC_PATH));
    } else {
      EXPECT_FALSE(fake::Called("CopyFileA"));
      // The box keeps the spelling that was given, even where it differs in case from the path it
      // was compared with.
      EXPECT_EQ(c.driverPath, Text(IDC_PATH));
      // A file already in place is no failure, so the status line must not get the "Install" text
      // that a refused move puts there.
      EXPECT_FALSE(fake::Called("SetDlgItemTextA IDC_STATUS Install")) << "no report";
    }
    EXPECT_TRUE(BoxTexts().empty());
  }
}

TEST_F(Startup, RefusedOrFailedMoveIsReportedAsInstallAndKeepsThePath) {
  const std::string longSystem = "C:\\" + std::string(240, 's');  // + \drivers\mydrv.sys: 263
  // 303 characters. Together with longSystem it covers both origins of a destination, the system
  // directory and the installed entry, as the length limit holds for either.
  const std::string longImage = "C:\\" + std::string(300, 'i');
  struct {
    const char* what;
    DWORD copyFailure;
    const std::string* systemDirectory;
    const std::string* installedImage;
    const char* report;  // hidden form, after "Install 'mydrv': "
    bool copied;         // a copy was tried
  } const cases[] = {
      {"sharing violation", ERROR_SHARING_VIOLATION, nullptr, nullptr, "Sharing violation (cannot copy file)", true},
      {"access denied", ERROR_ACCESS_DENIED, nullptr, nullptr, "Access denied", true},
      {"destination over 259 characters", 0, &longSystem, nullptr, kPathTooLong, false},
      {"installed image path too long", 0, nullptr, &longImage, kPathTooLong, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    // Silent keeps the dialog hidden, so the report goes to a message box, with the driver's name
    // in it, instead of the status line.
    Given(M | S, kDriver);
    fake::files.copyFailure = c.copyFailure;
    if (c.systemDirectory) fake::system.systemDirectory = *c.systemDirectory;
    if (c.installedImage) fake::AddService("mydrv", *c.installedImage);
    Run();
    // Compares the whole list, so a second box for the same failure would fail the test too.
    EXPECT_EQ(std::vector<std::string>{std::string("Install 'mydrv': ") + c.report}, BoxTexts());
    EXPECT_EQ(c.copied, fake::Called("CopyFileA"));
    EXPECT_EQ(kDriver, Text(IDC_PATH));
    EXPECT_STREQ(kDriver, DriverPath);
    EXPECT_FALSE(fake::files.redirectionDisabled) << "reverted on every path";
    // A destination that is too long is refused before redirection is touched, so there is nothing
    // to revert. A copy that was tried must be followed by the revert even when it failed.
    EXPECT_EQ(c.copied, fake::Called("Wow64RevertWow64FsRedirection"));
  }
}

// A name that would have to be cut names another driver: no copy, and the box keeps the path.
TEST_F(Startup, MoveOfANameOverTheLimitIsRefused) {
  const std::string path = "C:\\" + std::string(256, 'n');  // 259 characters, a name of 256
  Given(M, path.c_str());
  fake::files.contents[path] = "new image";
  User({fake::PressEscape});
  Run();
  // The "Install: " in front shows that the text comes from the refused move. A start without the
  // move switch gives the bare "Invalid service name" for such a path.
  EXPECT_EQ("Install: Invalid service name", Text(IDC_STATUS));
  EXPECT_FALSE(fake::Called("CopyFileA"));
  EXPECT_FALSE(fake::Called("OpenServiceA"));
  EXPECT_EQ(path, Text(IDC_PATH));
  EXPECT_EQ(path, std::string(DriverPath));
}

// Only A to Z fold, both ends included: the neighbours @ [ ` { are other characters.
TEST_F(Startup, MoveFoldsTheCaseOfAToZAndNothingElse) {
  struct {
    const char* what;
    const char* given;      // the driver path
    const char* installed;  // the installed entry's image, or null
    const char* copiedTo;   // or null: no copy
    const char* status;     // the status line afterwards
  } const cases[] = {
      {"A and Z fold: the same path", "C:\\aZ@[`{\\drivers\\mydrv.sys", nullptr, nullptr,
       "Driver (or service) is not installed"},
      {"@ is not `", "C:\\Az`[`{\\drivers\\mydrv.sys", nullptr, "C:\\Az@[`{\\drivers\\mydrv.sys",
       "Driver (or service) is not installed"},
      {"[ is not {", "C:\\Az@{`{\\drivers\\mydrv.sys", nullptr, "C:\\Az@[`{\\drivers\\mydrv.sys",
       "Driver (or service) is not installed"},
      {"` is not @", "C:\\Az@[@{\\drivers\\mydrv.sys", nullptr, "C:\\Az@[`{\\drivers\\mydrv.sys",
       "Driver (or service) is not installed"},
      {"{ is not [", "C:\\Az@[`[\\drivers\\mydrv.sys", nullptr, "C:\\Az@[`{\\drivers\\mydrv.sys",
       "Driver (or service) is not installed"},
      {"image name differs in the case of A and Z", "C:\\drv\\AZaz.sys", "D:\\old\\azAZ.sys", "D:\\old\\azAZ.sys",
       "Driver/service exists, not started"},
      {"image name differs in @ and `", "C:\\drv\\@[.sys", "D:\\old\\`[.sys", nullptr,
       "Install: Driver (or service) already exists"},
      {"image name differs in [ and {", "C:\\drv\\@[.sys", "D:\\old\\@{.sys", nullptr,
       "Install: Driver (or service) already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    // Puts all four neighbours into the default destination, C:\Az@[`{\drivers\mydrv.sys. The
    // first row differs from it only in the case of A and Z; the next four each change one
    // neighbour.
    fake::system.systemDirectory = "C:\\Az@[`{";
    Given(M, c.given);
    fake::files.contents[c.given] = "new image";
    // The rows with an installed image test the second use of folding: the copy goes over that
    // image only if both file names agree but for case. Otherwise the move is refused with
    // "already exists" and the other file stays as it is.
    if (c.installed) {
      char name[PATH_BUFFER];
      // Registers the service under the name derived from the given path, the name start-up will
      // look up. With another name the entry would not be found and the row would test the drivers
      // directory instead.
      ASSERT_EQ(0u, DeriveServiceName(c.given, name));
      fake::AddService(name, c.installed);
    }
    User({fake::PressEscape});
    Run();
    if (c.copiedTo) {
      EXPECT_TRUE(fake::Called(std::string("CopyFileA ") + c.given + " -> " + c.copiedTo));
      EXPECT_EQ(c.copiedTo, Text(IDC_PATH));
    } else {
      EXPECT_FALSE(fake::Called("CopyFileA"));
      EXPECT_EQ(c.given, Text(IDC_PATH));
    }
    EXPECT_EQ(c.status, Text(IDC_STATUS));
  }
}

// Without a settings file nothing is read: no remembered path, so nothing to query.
TEST_F(Startup, WithoutASettingsFileThePathBoxStartsEmpty) {
  // The two values set below are bait: if start-up read settings in spite of the empty
  // SettingsPath, kDriver could turn up in the box.
  SettingsPath[0] = 0;
  fake::SetProfileValue(kIni, "Recent", "filename", kDriver);
  fake::SetProfileValue("", "Recent", "filename", kDriver);
  User({fake::PressEscape});
  EXPECT_EQ(1, Run());
  EXPECT_EQ("", Text(IDC_PATH));
  EXPECT_EQ("", Text(IDC_STATUS));
  EXPECT_FALSE(fake::Called("GetPrivateProfileStringA"));
  EXPECT_FALSE(fake::Called("OpenServiceA"));
  EXPECT_FALSE(fake::Called("WritePrivateProfileStringA")) << "an empty box is not remembered";
}

TEST_F(Startup, NameOverTheLimitShowsInvalidServiceName) {
  const std::string path = "C:\\" + std::string(256, 'n');  // a name of 256 characters
  const std::string fits = "C:\\" + std::string(255, 'n');  // 255
  Given(NONE, path.c_str());
  // The functions in this list run one by one while the dialog is open. The status texts have to
  // be checked there, because each later step overwrites them and after Run only the last is left.
  // Enter makes the dialog query the newly typed path.
  User({[&] { EXPECT_EQ("Invalid service name", Text(IDC_STATUS)) << "at start-up"; }, [&] { fake::TypePath(fits); },
        fake::PressEnter,
        [&] { EXPECT_EQ("Driver (or service) is not installed", Text(IDC_STATUS)) << "255 characters fit"; },
        fake::PressEscape});
  Run();
  // The 255 letters checked next are also the beginning of a call with 256, so that check proves
  // something only because this one excludes the longer name.
  EXPECT_FALSE(fake::Called("OpenServiceA " + std::string(256, 'n')));
  EXPECT_TRUE(fake::Called("OpenServiceA " + std::string(255, 'n')));
}

// The dialog is visible here, so the failure needs no box, and the text leaves out the driver's
// name that the box carries.
TEST_F(Startup, FailedMoveInAnInteractiveStartGoesToTheStatusLine) {
  Given(M, kDriver);
  fake::files.copyFailure = ERROR_SHARING_VIOLATION;
  User({fake::PressEscape});
  Run();
  EXPECT_EQ("Install: Sharing violation (cannot copy file)", Text(IDC_STATUS));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(kDriver, Text(IDC_PATH));
}

TEST_F(Startup, WithoutRedirectionTheCopyRunsAndNothingIsReverted) {
  Given(M, kDriver);
  // The case of a system that cannot switch redirection off. That must not stop the copy, and a
  // revert would have no saved state to put back.
  fake::files.redirectionAvailable = false;
  User({fake::PressEscape});
  Run();
  EXPECT_EQ("new image", fake::files.contents[kDriversCopy]);
  EXPECT_FALSE(fake::Called("Wow64RevertWow64FsRedirection"));
  EXPECT_EQ(kDriversCopy, Text(IDC_PATH));
}

// RunOutcome, the lock and the posted commands together show whether a chain is over. The install
// chain gives 0 with silent or confirm, but 1 without them, where the dialog stays for the user to
// close.
TEST_F(Startup, FailedMoveEndsTheInstallChainAndIsReportedWithoutTheLock) {
  // The install chain ends at once: nothing registered from the source, nothing started. Without
  // silent the box also brings up the dialog for the user, as a stopped chain does; the uninstall
  // chain, for which the move is no step, goes on once the box is dismissed.
  struct {
    const char* what;
    int switches;
    bool chainGoesOn;
    INT_PTR end;  // the user closes what stays open
  } const cases[] = {
      {"install, silent", I | M | S, false, 0},
      {"install, confirm", I | M | C, false, 0},
      {"install", I | M, false, 1},
      {"uninstall, confirm", U | M | C, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(c.switches, kDriver);
    // The entry already names the copy's destination. If the install went on from the source after
    // all, its image path would change, which the check on imagePath below would catch.
    fake::AddService("mydrv", "C:\\windows\\system32\\drivers\\mydrv.sys");
    fake::files.copyFailure = ERROR_SHARING_VIOLATION;
    User({fake::PressEscape, fake::PressEscape});
    EXPECT_EQ(c.end, Run());
    int box = At("MessageBoxA Install 'mydrv': Sharing violation");
    ASSERT_GE(box, 0);
    EXPECT_FALSE(fake::boxes[0].dialogVisible);
    // The lock's name ends in the driver's name in upper case, mydrv giving MYDRV. An install
    // chain that has ended holds no lock while its box waits for the user; the uninstall chain
    // still has work to do and keeps it.
    EXPECT_EQ(c.chainGoesOn ? "Global\\Tavrin.MYDRV" : "", fake::boxes[0].lockHeld);
    if (c.chainGoesOn) {
      EXPECT_GT(At("PostMessageA"), box) << "posted while the box was open";
      EXPECT_GT(At("WM_COMMAND"), box);
    } else {
      EXPECT_FALSE(fake::Called("PostMessageA"));
      EXPECT_FALSE(fake::Called("CreateServiceA") || fake::Called("StartServiceA") || fake::Called("DeleteService"));
      EXPECT_EQ("C:\\windows\\system32\\drivers\\mydrv.sys", fake::FindService("mydrv")->imagePath);
      // The copy's error becomes the outcome of the whole run, so the failure is still known after
      // the dialog has gone.
      EXPECT_EQ(static_cast<ResultCode>(ERROR_SHARING_VIOLATION), RunOutcome);
    }
  }
}

// The copy is made during start-up and the install command is handled later, so it finds
// DriverPath already naming the copy. In the other order the service would be registered with the
// source file.
TEST_F(Startup, MovedFileIsTheOneTheInstallRegisters) {
  Given(I | M | S, kDriver);
  EXPECT_EQ(1, Run());
  EXPECT_LT(At("CopyFileA"), At("WM_COMMAND IDC_INSTALL"));
  const fake::Service* s = fake::FindService("mydrv");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(kDriversCopy, s->imagePath);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), s->state);
}

// A dialog procedure that returns FALSE hands the message to the default handling. IDC_INSTALL is
// passed along on purpose: code that looked at the parameter without first checking for WM_COMMAND
// would start an install here.
TEST(DriverDlgProc, LeavesEveryOtherMessageToThePlatform) {
  fake::Reset();
  fake::calls.clear();
  // A made-up handle is enough, as no call may be made with it.
  HWND dialog = reinterpret_cast<HWND>(0xd1a10);
  for (UINT message : {0x0000u, 0x0002u, static_cast<UINT>(WM_CLOSE), 0x0112u, 0x0136u, 0x0400u})
    EXPECT_EQ(FALSE, DriverDlgProc(dialog, message, IDC_INSTALL, 0)) << message;
  EXPECT_TRUE(fake::calls.empty());
}

}  // namespace
