// The startup choice: the radio buttons, the start type each stands for, and what that start type
// does. A new radio is its line in the template, its identifier and one row of the table.
#pragma once

#include <windows.h>

struct StartupRadio {
  WORD control;
  DWORD startType;
  bool startsOnInstall;  // Install starts the driver itself, and Remove stops it first
};

// One row a radio, the default first. Their identifiers are consecutive, as CheckRadioButton asks
// of a group.
extern const StartupRadio kStartupRadios[];
extern const size_t kStartupRadioCount;

// Whether command is a startup radio button's.
bool IsStartupRadio(WORD command);

// Whether an entry of startType is started by its Install: the column of its row; no for a start
// type that no radio stands for.
bool StartsOnInstall(DWORD startType);

// Whether the radio of command, a startup radio's (IsStartupRadio), stands for a start type that
// starts on install.
bool RadioStartsOnInstall(WORD command);

// Enables (1) or disables (0) every startup radio button, in the table's order; the selection stays.
void EnableStartupChoice(HWND dialog, BOOL enable);

// Checks the default startup radio button, demand start, and unchecks the others.
void ResetStartupChoice(HWND dialog);

// The start type of the checked startup radio button: the table's first (demand start) when no
// later one is checked.
DWORD ChosenStartType(HWND dialog);
