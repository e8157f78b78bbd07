// The dialog's controls as the tests know them, for the stand-in, the unit tests and the
// end-to-end cases alike: the names that the stand-in's call log prints for them, and the
// startup radios. A new control or radio is one row here.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "resource.h"

namespace controls {

struct Named {
  int id;
  const char* name;
};

#define TAVRIN_NAMED(id) \
  { id, #id }
inline constexpr Named kNamed[] = {
    TAVRIN_NAMED(IDOK),       TAVRIN_NAMED(IDCANCEL),   TAVRIN_NAMED(IDC_PATH),      TAVRIN_NAMED(IDC_INSTALL),
    TAVRIN_NAMED(IDC_START),  TAVRIN_NAMED(IDC_STOP),   TAVRIN_NAMED(IDC_REMOVE),    TAVRIN_NAMED(IDC_STATUS),
    TAVRIN_NAMED(IDC_BROWSE), TAVRIN_NAMED(IDC_MANUAL), TAVRIN_NAMED(IDC_AUTOMATIC),
};
#undef TAVRIN_NAMED

// The control's name, "IDC_INSTALL"; the number of an id that names no control (a chain's
// pseudo-step).
inline std::string Name(int id) {
  for (const Named& n : kNamed)
    if (n.id == id) return n.name;
  return std::to_string(id);
}

// The names of ids, separated by blanks: "IDC_INSTALL IDC_START".
inline std::string Names(std::initializer_list<int> ids) {
  std::string names;
  for (int id : ids) names += (names.empty() ? "" : " ") + Name(id);
  return names;
}

// The startup radios in the dialog's order; the first is the default.
struct StartupRadio {
  int id;
  const char* label;     // the template's text
  DWORD startType;       // what Install creates the entry with
  bool startsOnInstall;  // Install is followed by Start
};
inline constexpr StartupRadio kRadios[] = {
    {IDC_MANUAL, "Manual startup", SERVICE_DEMAND_START, false},
    {IDC_AUTOMATIC, "Automatic startup", SERVICE_AUTO_START, true},
};

// The radio of id, or null for a control that is none.
inline const StartupRadio* Radio(int id) {
  for (const StartupRadio& r : kRadios)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace controls
