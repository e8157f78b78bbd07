/*
 * Drives the startup radio buttons from one table, which ties each control to a service start type
 * and a starts-on-install flag, so checking, enabling and lookups all follow its rows.
 */
#include "ui/startup_choice.h"

#include "resource.h"

// Row 0 is the default: ResetStartupChoice checks it and ChosenStartType falls back to it.
constexpr StartupRadio kStartupRadios[] = {
    {IDC_MANUAL, SERVICE_DEMAND_START, false},
    {IDC_AUTOMATIC, SERVICE_AUTO_START, true},
};
constexpr size_t kStartupRadioCount = sizeof kStartupRadios / sizeof kStartupRadios[0];

namespace {

constexpr bool RadiosConsecutive() {
  for (size_t i = 1; i < kStartupRadioCount; ++i)
    if (kStartupRadios[i].control != kStartupRadios[0].control + i) return false;
  return true;
}
// The radio group of CheckRadioButton, and a command's row found by subtraction.
static_assert(RadiosConsecutive(), "startup radios not consecutive");

}  // namespace

bool IsStartupRadio(WORD command) {
  // The cast wraps a command below the first radio to a large WORD (one below gives 65535), so one
  // comparison rejects both sides.
  return static_cast<WORD>(command - kStartupRadios[0].control) < kStartupRadioCount;
}

bool StartsOnInstall(DWORD startType) {
  for (const StartupRadio& radio : kStartupRadios)
    if (radio.startType == startType) return radio.startsOnInstall;
  return false;
}

// Indexes without a range check, so command must already have passed IsStartupRadio.
bool RadioStartsOnInstall(WORD command) { return kStartupRadios[command - kStartupRadios[0].control].startsOnInstall; }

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
