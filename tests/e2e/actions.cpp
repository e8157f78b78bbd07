#include "actions.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "suite.h"

namespace e2e {
namespace {

enum { TEXT_BUFFER = 4096, SEND_TIMEOUT_MS = 2000, MSGBOX_TEXT_ID = 0xFFFF, MSGBOX_ICON_ID = 1088 };

std::string CaseDirName() {
  std::string name = CurrentCase();
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == ' ') c = '_';
  return name;
}

std::string ClassName(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

struct WindowQuery {
  DWORD pid;
  const char* caption;
  bool visibleOnly;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  WindowQuery* query = reinterpret_cast<WindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != query->pid || ClassName(window) != "#32770") return TRUE;
  if (query->visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (WindowText(window) != query->caption) return TRUE;
  query->found = window;
  return FALSE;
}

HWND FindTopLevel(const Run& run, const char* caption, bool visibleOnly) {
  WindowQuery query = {run.process.dwProcessId, caption, visibleOnly, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

BOOL CALLBACK FindAnyVisible(HWND window, LPARAM param) {
  WindowQuery* query = reinterpret_cast<WindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != query->pid || !IsWindowVisible(window)) return TRUE;
  query->found = window;
  return FALSE;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A 32-bit top-down DIB of w x h pixels, selected into a memory DC.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* pixels = nullptr;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<DWORD*>(bits);
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  bool ok() const { return pixels != nullptr; }
  void Fill(DWORD rgbx) {
    for (int i = 0; i < width * height; ++i) pixels[i] = rgbx;
  }
};

bool Close(DWORD a, DWORD b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 24 || d < -24) return false;
  }
  return true;
}

}  // namespace

ProgramCopy PrepareCopy(const char* exeName, const char* iniName, const char* dirName) {
  REQUIRE(!Options().exe.empty(), "no executable under test (--exe)");
  ProgramCopy copy;
  copy.dir = "C:\\e2e\\" + Options().arch + "\\" + (dirName ? std::string(dirName) : CaseDirName());
  RemoveTree(copy.dir);
  MakeDirectories(copy.dir);
  copy.exe = copy.dir + "\\" + exeName;
  copy.ini = copy.dir + "\\" + iniName;
  SetLastError(0xdeadbeef);
  BOOL copied = CopyFileA(Options().exe.c_str(), copy.exe.c_str(), FALSE);
  DWORD error = GetLastError();
  REQUIRE(copied, "copy %s to %s failed with %lu", Options().exe.c_str(), copy.exe.c_str(), error);
  return copy;
}

void WriteSetting(const std::string& ini, const char* section, const char* key, const char* value) {
  SetLastError(0xdeadbeef);
  BOOL written = WritePrivateProfileStringA(section, key, value, ini.c_str());
  DWORD error = GetLastError();
  REQUIRE(written, "writing [%s] %s to %s failed with %lu", section, key, ini.c_str(), error);
}

bool ReadSetting(const std::string& ini, const char* section, const char* key, std::string* value) {
  // A default that no real value has tells "absent" apart from "empty".
  static const char absent[] = "\001absent\001";
  char buffer[1024];
  GetPrivateProfileStringA(section, key, absent, buffer, sizeof buffer, ini.c_str());
  if (std::string(buffer) == absent) return false;
  if (value) *value = buffer;
  return true;
}

void MakeDirectories(const std::string& path) {
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      std::string part = path.substr(0, i);
      if (!CreateDirectoryA(part.c_str(), nullptr)) {
        DWORD error = GetLastError();
        REQUIRE(error == ERROR_ALREADY_EXISTS, "creating %s failed with %lu", part.c_str(), error);
      }
    }
  }
}

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

Run::~Run() {
  if (!process.hProcess) return;
  if (!HasExited(*this)) {
    // A case that ends with the program still up has usually stopped at something on the
    // screen: keep a picture of it before the process goes.
    WindowQuery query = {process.dwProcessId, "", true, nullptr};
    EnumWindows(FindAnyVisible, reinterpret_cast<LPARAM>(&query));
    if (query.found) {
      std::string name = Options().arch + "_" + CaseDirName();
      if (Screenshot(name)) Note("left open; screenshot " + name + ".png");
    }
    Kill(*this);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

RunPtr StartProgram(const std::string& exe, const std::string& args, const std::string& currentDir) {
  RunPtr run = std::make_shared<Run>();
  run->commandLine = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  std::string dir = currentDir;
  if (dir.empty()) dir = exe.substr(0, exe.find_last_of('\\'));
  std::vector<char> line(run->commandLine.begin(), run->commandLine.end());
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  SetLastError(0xdeadbeef);
  BOOL started = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                                &startup, &run->process);
  DWORD error = GetLastError();
  REQUIRE(started, "starting %s in %s failed with %lu", run->commandLine.c_str(), dir.c_str(), error);
  return run;
}

HWND FindBox(const Run& run) { return FindTopLevel(run, "Tavrin", true); }
HWND FindDialog(const Run& run) { return FindTopLevel(run, "TAVRIN", false); }

HWND WaitBox(const Run& run, DWORD ms) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindBox(run)) != nullptr || HasExited(run); }, ms);
  REQUIRE(box, "no box captioned \"Tavrin\" within %lu ms (%s)", ms,
          HasExited(run) ? "the process ended" : "still running");
  return box;
}

HWND WaitDialog(const Run& run, bool visible, DWORD ms) {
  HWND dialog = nullptr;
  WaitUntil(
      [&] {
        dialog = FindDialog(run);
        if (dialog && visible && !IsWindowVisible(dialog)) dialog = nullptr;
        return dialog != nullptr || HasExited(run);
      },
      ms);
  REQUIRE(dialog, "no %sdialog \"TAVRIN\" within %lu ms (%s)", visible ? "visible " : "", ms,
          HasExited(run) ? "the process ended" : "still running");
  return dialog;
}

StartupOutcome WaitStartup(const Run& run, DWORD ms) {
  StartupOutcome outcome = StartupOutcome::Timeout;
  WaitUntil(
      [&] {
        if (FindBox(run))
          outcome = StartupOutcome::Box;
        else if (FindDialog(run))
          outcome = StartupOutcome::Dialog;
        else if (HasExited(run))
          outcome = StartupOutcome::Exited;
        return outcome != StartupOutcome::Timeout;
      },
      ms);
  return outcome;
}

const char* OutcomeName(StartupOutcome outcome) {
  switch (outcome) {
    case StartupOutcome::Box: return "a box";
    case StartupOutcome::Dialog: return "the dialog";
    case StartupOutcome::Exited: return "the end of the process";
    default: return "nothing (timeout)";
  }
}

std::string WindowText(HWND window) {
  char buffer[TEXT_BUFFER] = "";
  DWORD_PTR result = 0;
  if (!window ||
      !SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result))
    return std::string();
  return std::string(buffer, result < sizeof buffer ? result : sizeof buffer - 1);
}

std::string BoxText(HWND box) {
  HWND text = GetDlgItem(box, MSGBOX_TEXT_ID);
  REQUIRE(text, "the box has no text control");
  return WindowText(text);
}

std::string ReadControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control, "the dialog has no control %d", id);
  return WindowText(control);
}

bool IsControlEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool IsControlVisible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

bool IsChecked(HWND dialog, int id) {
  DWORD_PTR state = 0;
  SendMessageTimeoutA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &state);
  return state == BST_CHECKED;
}

HWND Owner(HWND window) { return GetWindow(window, GW_OWNER); }

BoxIconKind BoxIcon(HWND box) {
  HWND icon = GetDlgItem(box, MSGBOX_ICON_ID);
  if (!icon || !IsWindowVisible(icon)) return BoxIconKind::None;
  RECT r;
  GetWindowRect(icon, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return BoxIconKind::Unknown;

  static const struct {
    BoxIconKind kind;
    LPCSTR id;
  } candidates[] = {
      {BoxIconKind::Information, IDI_INFORMATION},
      {BoxIconKind::Error, IDI_ERROR},
      {BoxIconKind::Warning, IDI_WARNING},
      {BoxIconKind::Question, IDI_QUESTION},
  };
  // The other process draws the icon with the same system image this one loads; the box's
  // picture on the screen is compared with each candidate drawn on the box's background.
  // Painting may lag the box becoming visible, so keep looking for a clear match a while.
  BoxIconKind best = BoxIconKind::Unknown;
  WaitUntil(
      [&] {
        Canvas screen(w, h);
        if (!screen.ok()) return false;
        HDC desktop = GetDC(nullptr);
        BitBlt(screen.dc, 0, 0, w, h, desktop, r.left, r.top, SRCCOPY);
        COLORREF background = GetPixel(desktop, r.left - 1, r.top);
        ReleaseDC(nullptr, desktop);
        DWORD fill = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
        double bestScore = 0;
        for (const auto& c : candidates) {
          Canvas drawn(w, h);
          if (!drawn.ok()) return false;
          drawn.Fill(fill);
          DrawIconEx(drawn.dc, 0, 0, LoadIconA(nullptr, c.id), w, h, 0, nullptr, DI_NORMAL);
          int same = 0, inked = 0;
          for (int i = 0; i < w * h; ++i) {
            if ((drawn.pixels[i] & 0xFFFFFF) == fill) continue;  // only the icon's own pixels count
            ++inked;
            if (Close(drawn.pixels[i], screen.pixels[i])) ++same;
          }
          double score = inked ? static_cast<double>(same) / inked : 0;
          if (score > bestScore) {
            bestScore = score;
            best = c.kind;
          }
        }
        if (bestScore < 0.9) best = BoxIconKind::Unknown;
        return best != BoxIconKind::Unknown;
      },
      2000);
  return best;
}

const char* IconName(BoxIconKind kind) {
  switch (kind) {
    case BoxIconKind::None: return "none";
    case BoxIconKind::Information: return "information";
    case BoxIconKind::Error: return "error";
    case BoxIconKind::Warning: return "warning";
    case BoxIconKind::Question: return "question";
    default: return "unknown";
  }
}

void ClickOk(HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); }

void ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  REQUIRE(button, "the dialog has no control %d", id);
  REQUIRE(IsWindowEnabled(button), "control %d is disabled: a user cannot click it", id);
  PostMessageA(button, BM_CLICK, 0, 0);
}

void TypeText(HWND dialog, int id, const std::string& text) {
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control, "the dialog has no control %d", id);
  DWORD_PTR result = 0;
  SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                      SEND_TIMEOUT_MS, &result);
}

void CloseDialog(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }

bool HasExited(const Run& run) { return WaitForSingleObject(run.process.hProcess, 0) == WAIT_OBJECT_0; }

void Kill(Run& run) {
  if (HasExited(run)) return;
  TerminateProcess(run.process.hProcess, 0xDEAD);
  WaitForSingleObject(run.process.hProcess, 5000);
}

DWORD WaitExit(Run& run, DWORD ms) {
  // Left running: the run's destructor takes its picture and kills it.
  if (WaitForSingleObject(run.process.hProcess, ms) != WAIT_OBJECT_0)
    Abort(__FILE__, __LINE__, Format("%s did not end within %lu ms", run.commandLine.c_str(), ms));
  DWORD code = 0;
  GetExitCodeProcess(run.process.hProcess, &code);
  return code;
}

bool Screenshot(const std::string& name, HWND cropTo) {
  if (Options().shots.empty()) return false;
  std::string file = Options().shots + "\\" + name + ".png";
  DeleteFileA(file.c_str());
  std::string geometry;
  RECT r;
  if (cropTo && GetWindowRect(cropTo, &r))
    geometry = Format(" %ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
  // The wrapper that reads this output takes the picture of the X display and writes the file.
  printf("@screenshot %s%s\n", name.c_str(), geometry.c_str());
  fflush(stdout);
  return WaitUntil([&] { return FileExists(file); }, 10000);
}

HWND FindWindowCaptioned(const Run& run, const char* caption) { return FindTopLevel(run, caption, true); }

HWND WaitWindowCaptioned(const Run& run, const char* caption, DWORD ms) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindWindowCaptioned(run, caption)) != nullptr || HasExited(run); }, ms);
  REQUIRE(window, "no window \"%s\" within %lu ms (%s)", caption, ms,
          HasExited(run) ? "the process ended" : "still running");
  return window;
}

void PressKey(HWND dialog, int id, UINT key) {
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control, "the dialog has no control %d", id);
  UINT scan = MapVirtualKeyA(key, 0);
  PostMessageA(control, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(control, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

}  // namespace e2e
