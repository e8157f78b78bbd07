// Runs the real dialog procedure through the stand-in's modal loop, and reads back what the
// user would see: the controls, the boxes, the commands handled and what each returned.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "../shared/dialog_controls.h"
#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "switches.h"
#include "texts.h"
#include "ui/dialog.h"
#include "texts.h"

namespace dialog_run {

using namespace switches;

struct Handled {
  UINT message;
  WORD command;
  INT_PTR result;
};
inline std::vector<Handled> handled;

// The dialog procedure, with what it answered for each message.
inline INT_PTR CALLBACK RecordingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = DriverDlgProc(dialog, message, wParam, lParam);
  handled.push_back(Handled{message, LOWORD(wParam), result});
  return result;
}

class DialogRun : public FreshProcess {
 protected:
  void StartFresh() override {
    FreshProcess::StartFresh();
    strcpy(SettingsPath, kIni);
    handled.clear();
  }

  void Given(int switches, const char* path = "") {
    RunMode = Mode(switches);
    strcpy(DriverPath, path);
  }

  void User(std::initializer_list<std::function<void()>> actions) {
    for (const auto& a : actions) fake::user.push_back(a);
  }

  INT_PTR Run() { return DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, RecordingDlgProc, 0); }

  static std::string Text(int id) { return fake::dialog.controls[id].text; }
  static bool Enabled(int id) { return fake::dialog.controls[id].enabled; }
  static bool Checked(int id) { return fake::dialog.controls[id].checked; }
  // The startup radios: "enabled" when every one is, "disabled" when none is, else "mixed".
  static std::string Radios() {
    int enabled = 0;
    for (const controls::StartupRadio& r : controls::kRadios) enabled += Enabled(r.id);
    return enabled == 0 ? "disabled" : enabled == static_cast<int>(std::size(controls::kRadios)) ? "enabled" : "mixed";
  }
  // Whether the default radio is checked, and no other.
  static bool DefaultRadioChecked() {
    for (const controls::StartupRadio& r : controls::kRadios)
      if (Checked(r.id) != (&r == &controls::kRadios[0])) return false;
    return true;
  }

  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const fake::Box& b : fake::boxes) texts.push_back(b.text);
    return texts;
  }

  // The commands the procedure handled, in order: "IDC_INSTALL IDC_START".
  static std::string CommandsHandled() {
    std::string list;
    for (const std::string& c : fake::calls)
      if (c.compare(0, 11, "WM_COMMAND ") == 0) list += (list.empty() ? "" : " ") + c.substr(11);
    return list;
  }

  static int At(const std::string& prefix) { return fake::CallIndex(prefix); }
  static int Count(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : fake::calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Whether start-up itself made a call starting with prefix: before the loop handled or showed
  // anything.
  static bool StartupCalled(const std::string& prefix) {
    for (const std::string& c : fake::calls) {
      if (c.compare(0, 11, "WM_COMMAND ") == 0 || c == "loop shows dialog") return false;
      if (c.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }
  // Calls starting with prefix after the first call starting with after.
  static bool CalledAfter(const std::string& after, const std::string& prefix) {
    int from = At(after);
    for (size_t i = from < 0 ? fake::calls.size() : from + 1; i < fake::calls.size(); ++i)
      if (fake::calls[i].compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
};

// The same with the driver file on disk, for the runs that copy it.
class DriverOnDisk : public DialogRun {
 protected:
  void StartFresh() override {
    DialogRun::StartFresh();
    fake::files.contents[kDriver] = "new image";
  }
};

}  // namespace dialog_run
