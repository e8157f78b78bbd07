#include "ui/startup_choice.h"

#include "resource.h"

namespace {

// The startup radio buttons and the start type each stands for; the first is the default. Their
// identifiers are consecutive, as CheckRadioButton asks of a group.
struct StartupRadio {
  int control;
  DWORD startType;
};

const StartupRadio kStartupRadios[] = {
    {IDC_MANUAL, SERVICE_DEMAND_START},
    {IDC_AUTOMATIC, SERVICE_AUTO_START},
};
const size_t kStartupRadioCount = sizeof kStartupRadios / sizeof kStartupRadios[0];

}  // namespace

void EnableStartupChoice(HWND dialog, BOOL enable) {
  for (const StartupRadio& radio : kStartupRadios) EnableWindow(GetDlgItem(dialog, radio.control), enable);
}

void ResetStartupChoice(HWND dialog) {
  CheckRadioButton(dialog, kStartupRadios[0].control, kStartupRadios[kStartupRadioCount - 1].control,
                   kStartupRadios[0].control);
}

DWORD ChosenStartType(HWND dialog) {
  // The default is not asked for: it is the answer when no other button is checked.
  for (size_t i = kStartupRadioCount - 1; i > 0; --i)
    if (IsDlgButtonChecked(dialog, kStartupRadios[i].control) != BST_UNCHECKED) return kStartupRadios[i].startType;
  return kStartupRadios[0].startType;
}
