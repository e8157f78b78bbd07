// Identifiers of the dialog's controls. They double as the dialog's command codes.
// IDOK (1) and IDCANCEL (2) come from the platform headers.
#pragma once

#define IDC_PATH 3001
#define IDC_INSTALL 3002
#define IDC_START 3003
#define IDC_STOP 3004
#define IDC_REMOVE 3005
#define IDC_STATUS 3006
#define IDC_BROWSE 3007
#define IDC_MANUAL 3008
#define IDC_AUTOMATIC 3009

// What the program passes where a command goes, for what no control sends: a status report, and
// the chains' steps of start-up and of a chain cut short. Control identifiers stay below these.
#define REPORT_STATUS 0xFF00
#define CHAIN_STARTUP 0xFF01
#define CHAIN_CUT_SHORT 0xFF02

// The catalogue text for every code that has no text of its own.
#define MSG_UNEXPECTED 9999
