// The dialog's commands in an interactive run: keys, buttons, radios and browse.
#include <gtest/gtest.h>

#include <string>

#include "dialog_run.h"
#include "texts.h"

namespace {

using namespace dialog_run;

// A command as the loop delivers it when the dialog posts it to itself.
std::function<void()> Post(WPARAM command) {
  // The window handle is read when the action runs, not when Post is called, because the action
  // lists are built before Run creates the dialog. The command number is captured by value. A post
  // reaches the procedure whether or not the control of that number is enabled.
  return [command] { PostMessageA(fake::dialog.hwnd, WM_COMMAND, command, 0); };
}

class Commands : public DialogRun {};

// Each command is posted once and the procedure's answers are compared in order. TRUE comes back
// for Enter, the two radios and Close. The step buttons and Browse answer FALSE although they act,
// just like numbers the dialog does not know.
TEST_F(Commands, AnswerThePlatformWhetherTheyWereHandled) {
  Given(NONE, kDriver);
  struct {
    WPARAM command;
    INT_PTR result;
  } const cases[] = {
      {IDOK, TRUE},      {IDC_MANUAL, TRUE},  {IDC_AUTOMATIC, TRUE}, {IDC_INSTALL, FALSE}, {IDC_START, FALSE},
      {IDC_STOP, FALSE}, {IDC_REMOVE, FALSE}, {IDC_BROWSE, FALSE},   {IDC_PATH, FALSE},    {IDC_STATUS, FALSE},
      {0, FALSE},        {4711, FALSE},       {IDCANCEL, TRUE},
  };
  // IDCANCEL has to stay the last row, since it ends the dialog and with it the loop that delivers
  // the posts.
  for (const auto& c : cases) fake::user.push_back(Post(c.command));
  EXPECT_EQ(1, Run());
  std::vector<std::pair<WORD, INT_PTR>> answered;
  // RecordingDlgProc notes every message the procedure gets, so the commands have to be picked out
  // before they can be matched to the table.
  for (const Handled& h : handled)
    if (h.message == WM_COMMAND) answered.push_back({h.command, h.result});
  // An ASSERT, because the loop below indexes both lists with one counter. It also proves that no
  // command came in beyond the thirteen posted: an Install that went on to post a Start would make
  // fourteen.
  ASSERT_EQ(sizeof cases / sizeof cases[0], answered.size());
  for (size_t i = 0; i < answered.size(); ++i) {
    EXPECT_EQ(static_cast<WORD>(cases[i].command), answered[i].first);
    EXPECT_EQ(cases[i].result, answered[i].second) << "command " << cases[i].command;
  }
}

TEST_F(Commands, OthersDoNothingAndOnlyTheLowWordCounts) {
  Given(NONE, kDriver);
  // The log is emptied first, so that start-up's own calls do not count against the commands that
  // follow. The high word of the first post is set and must not turn the path box's number into a
  // command. The last post is IDC_START with 1 in the high word, and it must still run as Start.
  User({[] { fake::calls.clear(); }, Post(IDC_PATH | (0x0300 << 16)), Post(IDC_STATUS), Post(0), Post(4711),
        [] {
          // Only the posts themselves and the loop's record of delivering them may stand in the
          // log at this point. The check runs before the Start is posted, because that one does
          // make calls.
          for (const std::string& c : fake::calls)
            EXPECT_TRUE(c.compare(0, 12, "PostMessageA") == 0 || c.compare(0, 10, "WM_COMMAND") == 0) << c;
        },
        Post(IDC_START | (1 << 16)), fake::PressEscape});
  Run();
  const fake::Service* s = fake::FindService("mydrv");
  EXPECT_EQ(nullptr, s);
  // No entry was ever added, so this text can come only from a Start that really ran, high word
  // and all.
  EXPECT_EQ("Start: Driver (or service) is not installed", Text(IDC_STATUS));
}

// The running entry makes start-up show "running" and disable the radios. Enter on an emptied box
// must leave both as they are, rather than query an empty name and report that.
TEST_F(Commands, EnterWithAnEmptyBoxChangesNothing) {
  Given(NONE, kDriver);
  fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;
  // Clearing the log after the typing leaves only what Enter and Escape call, so the three checks
  // for absent calls below are not upset by start-up.
  User({[] { fake::TypePath(""); }, [] { fake::calls.clear(); }, fake::PressEnter, fake::PressEscape});
  Run();
  EXPECT_EQ("Driver (or service) is running", Text(IDC_STATUS));
  EXPECT_EQ("disabled", Radios());
  EXPECT_FALSE(fake::Called("OpenServiceA"));
  EXPECT_FALSE(fake::Called("SetDlgItemTextA"));
  EXPECT_FALSE(fake::Called("EnableWindow"));
}

// Two paths are entered in one run, the first with a running entry and the second with none. The
// status and the radios therefore have to change in both directions, which a refresh that only
// ever disables the radios would not pass.
TEST_F(Commands, EnterRefreshesTheStateOfTheTypedPath) {
  fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;
  User({[] { fake::TypePath(kDriver); }, fake::PressEnter,
        [] {
          EXPECT_EQ("Driver (or service) is running", Text(IDC_STATUS));
          EXPECT_EQ("disabled", Radios());
          // Enter also takes the box's text over into the global path, not just into the query.
          EXPECT_STREQ(kDriver, DriverPath);
        },
        [] { fake::TypePath(kOther); }, fake::PressEnter, fake::PressEscape});
  Run();
  EXPECT_EQ("Driver (or service) is not installed", Text(IDC_STATUS));
  EXPECT_EQ("enabled", Radios());
}

TEST_F(Commands, CloseRemembersANonEmptyPathAndEndsWithOne) {
  struct {
    const char* what;
    const char* box;
    std::function<void()> close;
    const char* remembered;
  } const cases[] = {
      {"Close button", kOther, [] { fake::Click(IDCANCEL); }, kOther},
      {"Escape", kOther, fake::PressEscape, kOther},
      {"empty box leaves the remembered path", "", fake::PressEscape, kDriver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    // A path is already remembered, so the empty-box case can tell "left alone" from "overwritten
    // with nothing".
    fake::SetProfileValue(kIni, "Recent", "filename", kDriver);
    const char* box = c.box;
    User({[box] { fake::TypePath(box); }, c.close});
    EXPECT_EQ(1, Run());
    EXPECT_EQ(c.remembered, fake::ProfileValue(kIni, "Recent", "filename"));
    EXPECT_EQ(0, fake::OpenHandleCount()) << "the connection is closed";
    // The index of a call that was not made is negative, so this line shows only the order. That
    // the connection was closed at all is shown by the handle count above.
    EXPECT_LT(At("CloseServiceHandle manager"), At("EndDialog 1"));
    // With an empty box the settings file is not written at all, not even with the old value.
    EXPECT_EQ(*c.box != 0, fake::Called("WritePrivateProfileStringA"));
  }
}

// Automatic takes Start and Stop away from the user and Manual gives them back. The run goes
// through both, then sends Automatic once more as a bare command.
TEST_F(Commands, RadiosEnableAndDisableStartAndStop) {
  User({[] { fake::SelectRadio(IDC_AUTOMATIC); },
        [] {
          EXPECT_FALSE(Enabled(IDC_START));
          EXPECT_FALSE(Enabled(IDC_STOP));
        },
        [] { fake::Click(IDC_START); },  // a disabled button takes no click
        [] { fake::SelectRadio(IDC_MANUAL); },
        [] {
          EXPECT_TRUE(Enabled(IDC_START));
          EXPECT_TRUE(Enabled(IDC_STOP));
        },
        // The command decides, not the radio's state.
        Post(IDC_AUTOMATIC), fake::PressEscape});
  Run();
  // The posted command moved no radio, so the default one, Manual, is still checked, yet Start and
  // Stop are disabled. The handler goes by the command number it receives.
  EXPECT_TRUE(DefaultRadioChecked());
  EXPECT_FALSE(Enabled(IDC_START));
  EXPECT_FALSE(Enabled(IDC_STOP));
  EXPECT_EQ("enabled", Radios()) << "the radios themselves stay";
  // The click on the disabled Start button must not have reached the procedure as a command.
  EXPECT_EQ(std::string::npos, CommandsHandled().find("IDC_START"));
}

// Each radio of the tests' list: the entry gets its start type, and one that starts on install
// is started at once, by a posted Start that runs although its button is disabled.
TEST_F(Commands, InstallFollowsTheStartupChoice) {
  for (const controls::StartupRadio& r : controls::kRadios) {
    SCOPED_TRACE(r.label);
    StartFresh();
    // Copied to a local so that the action captures a plain number by value.
    int radio = r.id;
    User({[] { fake::TypePath(kDriver); }, [radio] { fake::SelectRadio(radio); }, [] { fake::Click(IDC_INSTALL); },
          [] { EXPECT_EQ("disabled", Radios()); }, fake::PressEscape});
    EXPECT_EQ(1, Run());
    const fake::Service* s = fake::FindService("mydrv");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(r.startType, s->startType);
    EXPECT_EQ(kDriver, s->imagePath);
    EXPECT_EQ(r.startsOnInstall ? SERVICE_RUNNING : SERVICE_STOPPED, s->state);
    // The whole sequence is compared. Where the choice starts the driver, IDC_START stands between
    // IDC_INSTALL and IDCANCEL although the user never clicked it. Otherwise nothing comes between
    // them.
    EXPECT_EQ(r.startsOnInstall ? controls::Names({r.id, IDC_INSTALL, IDC_START, IDCANCEL})
                                : controls::Names({r.id, IDC_INSTALL, IDCANCEL}),
              CommandsHandled());
    // The status line holds the last report only, so the posted Start's text replaces the one from
    // Install.
    EXPECT_EQ(r.startsOnInstall ? "Start: Operation was successful" : "Install: Operation was successful",
              Text(IDC_STATUS));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(fake::Called("ControlService")) << "only the install switch clears first";
  }
}

// The radios may change only when a step succeeds. The refused install and the refused removal
// leave them disabled, as start-up set them for an installed driver, and the removal that works
// enables them again.
TEST_F(Commands, FailedInstallOrRemoveLeavesTheRadiosAlone) {
  Given(NONE, kDriver);
  fake::AddService("mydrv", kDriver);  // installed: start-up disables the radios
  User({[] {
          fake::Click(IDC_INSTALL);
          EXPECT_EQ("Install: Driver (or service) already exists", Text(IDC_STATUS));
          EXPECT_EQ("disabled", Radios());
        },
        [] {
          // Only the next DeleteService fails, so the second click on Remove goes through without
          // further preparation.
          fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
          fake::Click(IDC_REMOVE);
          EXPECT_EQ("Remove: Access denied", Text(IDC_STATUS));
          EXPECT_EQ("disabled", Radios());
        },
        [] { fake::Click(IDC_REMOVE); }, fake::PressEscape});
  Run();
  EXPECT_EQ("Remove: Operation was successful", Text(IDC_STATUS));
  EXPECT_EQ("enabled", Radios());
  EXPECT_EQ(nullptr, fake::FindService("mydrv"));
  // Counted after one failed install, one failed removal and one successful removal, so each of
  // those ways out has to close its service handle.
  EXPECT_EQ(0, fake::OpenServiceHandleCount());
}

// With Automatic chosen the Stop button is disabled, so Remove sends the stop itself. The outcome
// of that stop neither holds up the removal nor reaches the status line. Under Manual no stop is
// sent, and a running driver's entry outlives the successful DeleteService, because Windows only
// marks it for deletion until it stops.
TEST_F(Commands, RemoveUnderAutomaticStopsFirstWithoutReport) {
  struct {
    const char* what;
    int radio;
    DWORD state;
    bool stopped;  // a stop was sent
    bool gone;
  } const cases[] = {
      {"automatic, running: stopped, then removed", IDC_AUTOMATIC, SERVICE_RUNNING, true, true},
      {"automatic, not running: the failed stop is not reported", IDC_AUTOMATIC, SERVICE_STOPPED, true, true},
      {"manual, running: removed while running", IDC_MANUAL, SERVICE_RUNNING, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fake::AddService("mydrv", kDriver).state = c.state;
    int radio = c.radio;
    // No path at start-up, so the radios are still free to choose.
    User({[radio] { fake::SelectRadio(radio); }, [] { fake::TypePath(kDriver); }, [] { fake::Click(IDC_REMOVE); },
          fake::PressEscape});
    Run();
    EXPECT_EQ(c.stopped, fake::Called("ControlService mydrv 1"));
    if (c.stopped) {
      EXPECT_LT(At("ControlService"), At("DeleteService"));
    }
    EXPECT_EQ("Remove: Operation was successful", Text(IDC_STATUS));
    // The count covers the whole run, so a stop that reported and was then overwritten by the
    // removal's text would still be caught, as it would make two.
    EXPECT_EQ(1, Count("SetDlgItemTextA IDC_STATUS")) << "one report, the removal's";
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(c.gone, fake::FindService("mydrv") == nullptr);
  }
}

// An empty path gives an empty service name, which is refused. The text still begins with the step
// that was tried, so the user can tell Install's refusal from Stop's.
TEST_F(Commands, StepsWithAnEmptyBoxReportTheRefusal) {
  User({[] { fake::Click(IDC_INSTALL); }, [] { EXPECT_EQ("Install: Invalid service name", Text(IDC_STATUS)); },
        [] { fake::Click(IDC_STOP); }, fake::PressEscape});
  Run();
  EXPECT_EQ("Stop: Invalid service name", Text(IDC_STATUS));
  EXPECT_TRUE(fake::services.empty());
}

TEST_F(Commands, BrowseFillsTheOpenFileRecordExactly) {
  Given(NONE, kDriver);
  // The box gets a different path from the one given at start-up, so the initial choice checked
  // below can come only from the box and not from the global path.
  User({[] { fake::TypePath(kOther); }, [] { fake::Click(IDC_BROWSE); }, fake::PressEscape});
  Run();
  ASSERT_EQ(1, fake::openFile.calls);
  const OPENFILENAMEW& r = fake::openFile.record;
  // This size is that of the older structure, which ends with lpTemplateName. That is why the
  // checks stop at that field.
  EXPECT_EQ(static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400W), r.lStructSize);
  EXPECT_NE(nullptr, r.hwndOwner);
  EXPECT_EQ("Kernel drivers (*.sys)|*.sys|All files (*.*)|*.*||", fake::openFile.filter);
  // Filter indexes count from one, so this selects the first pair, the drivers.
  EXPECT_EQ(1u, r.nFilterIndex);
  EXPECT_NE(nullptr, r.lpstrFile);
  EXPECT_EQ(260u, r.nMaxFile) << "units, terminator included";
  EXPECT_EQ(static_cast<DWORD>(OFN_FILEMUSTEXIST), r.Flags);
  EXPECT_EQ(kOther, fake::openFile.initialFile) << "the box's path is the initial choice";
  // Everything else zero.
  EXPECT_EQ(nullptr, r.hInstance);
  EXPECT_EQ(nullptr, r.lpstrCustomFilter);
  EXPECT_EQ(0u, r.nMaxCustFilter);
  EXPECT_EQ(nullptr, r.lpstrFileTitle);
  EXPECT_EQ(0u, r.nMaxFileTitle);
  EXPECT_EQ(nullptr, r.lpstrInitialDir);
  EXPECT_EQ(nullptr, r.lpstrTitle);
  EXPECT_EQ(0, r.nFileOffset);
  EXPECT_EQ(0, r.nFileExtension);
  EXPECT_EQ(nullptr, r.lpstrDefExt);
  EXPECT_EQ(0, r.lCustData);
  EXPECT_EQ(nullptr, r.lpfnHook);
  EXPECT_EQ(nullptr, r.lpTemplateName);
}

// The unchanged cases differ in where the browse stops: the user cancels, the path is too long, or
// the DLL is missing. The long path has 3 + 253 + 4 = 260 characters, one more than fits in 260
// units with the terminator.
TEST_F(Commands, BrowseChangesNothingUnlessAFileIsPicked) {
  struct {
    const char* what;
    bool pick;
    std::string choice;
    bool changed;
    bool dllMissing;
  } const cases[] = {
      {"cancelled", false, "", false, false},
      {"a path longer than 259 characters", true, "C:\\" + std::string(253, 'x') + ".sys", false, false},
      {"the file dialog's DLL missing", true, kOther, false, true},
      {"picked", true, kOther, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(NONE, kDriver);
    // The running entry gives the dialog a state that the other path does not have, so a refresh
    // for the wrong path would show in both the status and the radios.
    fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;
    fake::files.comdlg32Missing = c.dllMissing;
    fake::openFile.pick = c.pick;
    fake::openFile.choice = c.choice;
    User({[] { fake::Click(IDC_BROWSE); }, fake::PressEscape});
    Run();
    if (c.changed) {
      EXPECT_EQ(c.choice, Text(IDC_PATH));
      EXPECT_EQ("Driver (or service) is not installed", Text(IDC_STATUS));
      EXPECT_EQ("enabled", Radios());
      // Closing remembers whatever stands in the box, so the picked path ends up in the settings
      // file without the user having typed it.
      EXPECT_EQ(c.choice, fake::ProfileValue(kIni, "Recent", "filename"));
    } else {
      EXPECT_EQ(kDriver, Text(IDC_PATH));
      EXPECT_EQ("Driver (or service) is running", Text(IDC_STATUS));
      EXPECT_EQ("disabled", Radios());
      EXPECT_EQ(kDriver, fake::ProfileValue(kIni, "Recent", "filename"));
    }
  }
}

// Loading the file dialog costs a start that never browses; and only the system's own copy will do.
TEST_F(Commands, BrowseLoadsTheFileDialogFromTheSystemDirectoryForItsOwnUse) {
  Given(NONE, kDriver);
  // A directory other than the usual one, so that a fixed path in the code would not pass.
  fake::system.systemDirectory = "D:\\WinNT\\system32";
  User({[] { EXPECT_FALSE(fake::Called("LoadLibraryA")) << "loaded before any browse"; },
        [] { fake::Click(IDC_BROWSE); }, [] { fake::Click(IDC_BROWSE); }, fake::PressEscape});
  Run();
  EXPECT_EQ(2, fake::openFile.calls);
  EXPECT_TRUE(fake::Called("LoadLibraryA D:\\WinNT\\system32\\comdlg32.dll"));
  EXPECT_EQ(0, fake::files.loadedLibraries) << "each browse lets the DLL go again";
}

// Without a whole system directory there is no path to load the file dialog by: nothing is
// loaded, and a dialog that cannot be loaded changes nothing either.
TEST_F(Commands, BrowseWithoutAFileDialogChangesNothing) {
  std::string wideDirectory = "C:\\";  // 259 units, three bytes each but the first three
  // 3 + 256 * 3 = 771 bytes for 259 characters, so a limit counted in characters and one counted
  // in bytes give different answers.
  for (int i = 0; i < 256; ++i) wideDirectory += "\xE3\x81\x82";
  struct {
    const char* what;
    const char* failing;  // the call made to fail
    std::string systemDirectory;
    bool loads;  // LoadLibraryA is tried
  } const cases[] = {
      {"system directory unreadable", "GetSystemDirectoryW", "C:\\windows\\system32", false},
      {"system directory of 260 characters", nullptr, "C:\\" + std::string(257, 's'), false},
      {"system directory of 259 characters: the DLL's path does not fit", nullptr, "C:\\" + std::string(256, 's'),
       false},
      {"system directory of 259 three-byte letters: the DLL's path is past the buffer", nullptr, wideDirectory, false},
      {"library not loaded", "LoadLibraryA", "C:\\windows\\system32", true},
      {"no GetOpenFileNameW in it", "GetProcAddress", "C:\\windows\\system32", true},
  };
  // The plain 259-character directory is whole, but "\comdlg32.dll" adds 13 and makes 272. In the
  // last two cases the path is good and the failure comes at the load or after it. A library that
  // did load must then be let go.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(NONE, kDriver);
    fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;
    fake::system.systemDirectory = c.systemDirectory;
    fake::openFile.pick = true;
    fake::openFile.choice = kOther;
    const char* failing = c.failing;
    User({[failing] {
            // Clearing the log, arranging the failure and clicking happen in one action, so the
            // next action sees the calls of this browse alone. It has to look before Escape, which
            // writes the settings file itself.
            fake::calls.clear();
            if (failing) fake::FailNext(failing, ERROR_ACCESS_DENIED);
            fake::Click(IDC_BROWSE);
          },
          [&] {
            EXPECT_EQ(c.loads, fake::Called("LoadLibraryA"));
            EXPECT_EQ(0, fake::openFile.calls);
            EXPECT_EQ(0, fake::files.loadedLibraries) << "nothing left loaded";
            EXPECT_FALSE(fake::Called("SetDlgItemTextA"));
            EXPECT_FALSE(fake::Called("OpenServiceA"));
            EXPECT_FALSE(fake::Called("WritePrivateProfileStringA"));
          },
          fake::PressEscape});
    Run();
    EXPECT_EQ(kDriver, Text(IDC_PATH));
    EXPECT_EQ("Driver (or service) is running", Text(IDC_STATUS));
    EXPECT_TRUE(BoxTexts().empty());
  }
}

TEST_F(Commands, NameOverTheLimitShowsInvalidServiceNameOnEnterAndAfterBrowse) {
  // The path is 3 + 256 = 259 characters and fits the box and the file dialog, so the name is the
  // only thing that can be refused.
  const std::string path = "C:\\" + std::string(256, 'n');  // a name of 256 characters
  fake::openFile.pick = true;
  fake::openFile.choice = path;
  // The short path in the middle changes the status to "not installed". Without it the text left
  // from Enter would satisfy the check after Browse.
  User({[&] { fake::TypePath(path); }, fake::PressEnter,
        [] { EXPECT_EQ("Invalid service name", Text(IDC_STATUS)) << "on Enter"; }, [] { fake::TypePath(kDriver); },
        fake::PressEnter, [] { EXPECT_EQ("Driver (or service) is not installed", Text(IDC_STATUS)); },
        [] { fake::Click(IDC_BROWSE); },
        [&] {
          EXPECT_EQ(path, Text(IDC_PATH));
          EXPECT_EQ("Invalid service name", Text(IDC_STATUS)) << "after Browse";
        },
        fake::PressEscape});
  Run();
  // The name is turned down before the service manager is asked about it.
  EXPECT_FALSE(fake::Called("OpenServiceA " + std::string(256, 'n')));
}

// Start is clicked twice, so the second click meets a running driver and has to report that
// instead of success.
TEST_F(Commands, StartAndStopButtonsReportInTheStatusLine) {
  Given(NONE, kDriver);
  fake::AddService("mydrv", kDriver);
  User({[] { fake::Click(IDC_START); }, [] { EXPECT_EQ("Start: Operation was successful", Text(IDC_STATUS)); },
        [] { fake::Click(IDC_START); },
        [] { EXPECT_EQ("Start: Driver (or service) is already running", Text(IDC_STATUS)); },
        [] { fake::Click(IDC_STOP); }, fake::PressEscape});
  EXPECT_EQ(1, Run());
  EXPECT_EQ("Stop: Operation was successful", Text(IDC_STATUS));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), fake::FindService("mydrv")->state);
  // A click on Start runs the step directly. Only an install whose startup choice starts the
  // driver goes through a posted command.
  EXPECT_FALSE(fake::Called("PostMessageA"));
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
