#include "ui/startup_choice.h"

#include "resource.h"

const StartupRadio kStartupRadios[] = {
    {IDC_MANUAL, SERVICE_DEMAND_START, false},
    {IDC_AUTOMATIC, SERVICE_AUTO_START, true},
};
const size_t kStartupRadioCount = sizeof kStartupRadios / sizeof kStartupRadios[0];

namespace {

// The row of the radio of command, or of startType when command is 0; null for none.
const StartupRadio* FindStartupRadio(WORD command, DWORD startType) {
  for (const StartupRadio& radio : kStartupRadios)
    if (command ? radio.control == command : radio.startType == startType) return &radio;
  return nullptr;
}

}  // namespace

bool IsStartupRadio(WORD command) { return FindStartupRadio(command, 0) != nullptr; }

bool StartsOnInstall(DWORD startType) {
  const StartupRadio* radio = FindStartupRadio(0, startType);
  return radio && radio->startsOnInstall;
}

bool RadioStartsOnInstall(WORD command) {
  const StartupRadio* radio = FindStartupRadio(command, 0);
  return radio && radio->startsOnInstall;
}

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
