// The report composition for any command, code, name and visibility. Input: two bytes of
// command, four of code, a byte of choices (bit 0: the dialog is visible; bit 1: the code is a
// catalogue entry's; bit 2: the command is one of the dialog's), then the name. The text must be
// the whole report, or its first 127 characters, terminated inside the 128-byte buffer.
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/user_texts.h"
#include "fake.h"
#include "fuzz_support.h"
#include "resource.h"
#include "service/service_name.h"
#include "ui/report.h"

namespace {

const WORD kCommands[] = {REPORT_STATUS, IDC_INSTALL, IDC_START, IDC_STOP, IDC_REMOVE};

const char* PrefixOf(WORD command) {
  switch (command) {
    case REPORT_STATUS:
      return "";
    case IDC_INSTALL:
      return "Install";
    case IDC_START:
      return "Start";
    case IDC_STOP:
      return "Stop";
    case IDC_REMOVE:
      return "Remove";
    default:
      return "Unknown command";
  }
}

// The report before the 127-character limit.
std::string WholeReport(WORD command, DWORD code, const std::string& name, bool visible) {
  std::string text = PrefixOf(command);
  if (!visible) text += " '" + name + "'";
  if (!text.empty()) text += ": ";
  // A refused path reads as the command line's refusal, not as a catalogue text.
  if (code == ERROR_FILENAME_EXCED_RANGE) return text + kPathTooLongText;
  if (code == ERROR_NO_UNICODE_TRANSLATION) return text + kPathNotExactText;
  if (const char* message = fake::CatalogueText(code)) return text + message;
  char hex[16];
  snprintf(hex, sizeof hex, " (%x)", static_cast<unsigned>(code));
  return text + fake::CatalogueText(MSG_UNEXPECTED) + hex;
}

std::string Compose(WORD command, DWORD code, const fuzz::Text& name, bool visible) {
  fake::Reset();  // the stand-in records each wsprintfA; millions of runs would fill the memory
  fuzz::Buffer text(REPORT_BUFFER);
  ComposeReport(command, code, name.get(), visible, text.Array<REPORT_BUFFER>());
  return text.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  WORD command = static_cast<WORD>(data[0] | data[1] << 8);
  DWORD code = static_cast<DWORD>(data[2]) | static_cast<DWORD>(data[3]) << 8 | static_cast<DWORD>(data[4]) << 16 |
               static_cast<DWORD>(data[5]) << 24;
  bool visible = data[6] & 1;
  if (data[6] & 2) code = fake::Catalogue()[code % fake::Catalogue().size()].id;
  if (data[6] & 4) command = kCommands[command % (sizeof kCommands / sizeof kCommands[0])];
  std::string text = fuzz::SplitTexts(data + 7, size - 7, 1)[0];
  // A service name: at most 255 bytes.
  if (text.size() > MAX_SERVICE_NAME) text.resize(MAX_SERVICE_NAME);
  fuzz::Text name(text);

  std::string report = Compose(command, code, name, visible);
  FUZZ_CHECK(report == WholeReport(command, code, text, visible).substr(0, REPORT_BUFFER - 1));
  FUZZ_CHECK(Compose(command, code, name, visible) == report);
  return 0;
}
