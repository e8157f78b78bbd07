// The dialog procedure of IDD_DRIVER: start-up on WM_INITDIALOG, the commands on WM_COMMAND.
#pragma once

#include <windows.h>

INT_PTR CALLBACK DriverDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
