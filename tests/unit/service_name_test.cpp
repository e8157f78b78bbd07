// Service names from driver paths, on a single-byte and on a double-byte OEM code page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/globals.h"
#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "service/service_name.h"
#include "ui/path_box.h"
#include "texts.h"

namespace {

// Lead bytes of a Shift-JIS-like code page: 0x81-0x9F and 0xE0-0xFC. Its trail bytes include
// 0x5C ('\\'), which must not count as a separator.
struct LeadByteTable {
  unsigned char lead[256];
  LeadByteTable(bool doubleByte) {
    memset(lead, 0, sizeof lead);
    if (!doubleByte) return;
    for (int b = 0x81; b <= 0x9F; ++b) lead[b] = 1;
    for (int b = 0xE0; b <= 0xFC; ++b) lead[b] = 1;
  }
};

// The path sits in a buffer that held a longer text before, as DriverPath does after the box
// was shortened: nothing after the terminator may be read.
// The name's limit counts UTF-16 units in the process code page: 932 with the table, else 1252.
std::string Derive(const std::string& path, bool doubleByte) {
  fake::Reset();
  fake::system.codePage = doubleByte ? 932 : 1252;
  LeadByteTable table(doubleByte);
  static const char stale[] = ":\\old\\stale.sys";
  char buffer[2 * PATH_BUFFER];  // room for the rows longer than a path box holds
  memset(buffer, 0, sizeof buffer);
  memcpy(buffer, path.c_str(), path.size() + 1);
  if (path.size() + 1 + sizeof stale <= sizeof buffer) memcpy(buffer + path.size() + 1, stale, sizeof stale);
  char name[PATH_BUFFER];
  memset(name, 0x7e, sizeof name);
  DWORD result = DeriveServiceNameWith(buffer, name, table.lead);
  // A refusal is the only way to an empty name from a long one, and it always empties the name.
  if (result) return "refused " + std::to_string(result) + (name[0] ? " with a name left" : "");
  return name;
}

TEST(ServiceName, IsTheFileNameWithoutDirectoryAndLastExtension) {
  const struct {
    std::string path;
    std::string singleByte;
    std::string doubleByte;
  } cases[] = {
      {"C:\\drivers\\mydrv.sys", "mydrv", "mydrv"},
      {"mydrv.sys", "mydrv", "mydrv"},
      {"C:mydrv.sys", "mydrv", "mydrv"},
      {"C:/drivers/mydrv.sys", "mydrv", "mydrv"},
      {"C:\\drivers\\my.drv.sys", "my.drv", "my.drv"},
      {"C:\\drivers.old\\mydrv", "mydrv", "mydrv"},
      {"C:\\drivers\\mydrv.", "mydrv", "mydrv"},
      {"C:/drivers/.sys", "", ""},
      {"C:\\drivers\\", "", ""},
      {"C:", "", ""},
      {"7:mydrv.sys", "mydrv", "mydrv"},
      {"", "", ""},
      {"\\\\server\\share\\mydrv.sys", "mydrv", "mydrv"},
      {"C:\\" + Repeat('a', 256), "refused 123", "refused 123"},
      {"C:\\" + Repeat('a', 255) + ".sys", Repeat('a', 255), Repeat('a', 255)},
      // A trail byte 0x5C is no separator, and a trail '.' or '/' marks nothing.
      {"C:\\drv\\\x95\\x.sys", "x", "\x95\\x"},
      // A lead byte before a byte that is no trail byte is not valid text: no name.
      {"C:\\drv\\\x81/x.sys", "x", "refused 123"},
      {"C:\\drv\\ab\x81.sys", "ab\x81", "refused 123"},
      {"C:\\\xE0\\", "", "\xE0\\"},
      // Any byte before a colon is a drive, a lead byte too.
      {"\x81:x.sys", "x", "x"},
      // A lead byte that ends the text has no trail byte and is left out.
      {"C:\\drv\\ab\x81", "ab\x81", "ab"},
      {"C:\\drv\\\xFC", "\xFC", ""},
      // 255 UTF-16 units at most, a pair of 932 being one: a longer name is refused, never cut
      // into another driver's name.
      {"C:\\" + Repeat('a', 254) + "\x81\x40", "refused 123", Repeat('a', 254) + "\x81\x40"},
      {"C:\\" + Repeat('a', 253) + "\x81\x40", Repeat('a', 253) + "\x81\x40", Repeat('a', 253) + "\x81\x40"},
      {"C:\\" + Repeat('a', 253) + "\x81\x40" + "b", "refused 123", Repeat('a', 253) + "\x81\x40" + "b"},
      {"C:\\" + Repeat('a', 254) + "\x81\x40" + "b", "refused 123", "refused 123"},
      {"C:\\" + Repeat('a', 254) + "\x81", Repeat('a', 254) + "\x81", Repeat('a', 254)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    EXPECT_EQ(c.singleByte, Derive(c.path, false)) << "single-byte code page";
    EXPECT_EQ(c.doubleByte, Derive(c.path, true)) << "double-byte code page";
  }
}

// The dialog's path box, read the way every command reads it.
class ServiceNameFromPathBox : public FreshProcess {
 protected:
  static std::string boxText;
  static char name[PATH_BUFFER];
  static ResultCode lastResult;

  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
      fake::dialog.controls[IDC_PATH].text = boxText;
      lastResult = GetServiceName(dialog, DriverPath, name);
      EndDialog(dialog, 1);
    }
    return TRUE;
  }

  std::string NameFor(const std::string& text) {
    boxText = text;
    memset(name, 0x7e, sizeof name);
    EXPECT_EQ(1, DialogBoxParamA(AppInstance, "IDD_DRIVER", nullptr, Proc, 0));
    return name;
  }
};
std::string ServiceNameFromPathBox::boxText;
char ServiceNameFromPathBox::name[PATH_BUFFER];
ResultCode ServiceNameFromPathBox::lastResult;

TEST_F(ServiceNameFromPathBox, BringsDriverPathUpToDateWithTheBox) {
  strcpy(DriverPath, "C:\\old\\other.sys");
  EXPECT_EQ("mydrv", NameFor("C:\\drivers\\mydrv.sys"));
  EXPECT_STREQ("C:\\drivers\\mydrv.sys", DriverPath);
}

// The box is read whole or refused: a cut text names another file.
TEST_F(ServiceNameFromPathBox, TextOverTheLimitIsRefusedAndNothingChanges) {
  const std::string fits = "C:\\d\\" + Repeat('b', 254);  // 259 characters
  struct {
    std::string text;
    ResultCode result;
    std::string name;
    std::string path;
  } const cases[] = {
      {fits, 0, Repeat('b', 254), fits},
      {fits + "x", ERROR_FILENAME_EXCED_RANGE, "", "C:\\old\\other.sys"},
      {"C:\\d\\" + Repeat('b', 280) + ".sys", ERROR_FILENAME_EXCED_RANGE, "", "C:\\old\\other.sys"},
      {"C:\\" + Repeat('c', 256), ERROR_INVALID_NAME, "", "C:\\" + Repeat('c', 256)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    StartFresh();
    strcpy(DriverPath, "C:\\old\\other.sys");
    EXPECT_EQ(c.name, NameFor(c.text));
    EXPECT_EQ(c.result, lastResult);
    EXPECT_EQ(c.path, std::string(DriverPath));
  }
}

// Derives names on a machine whose OEM code page has the double-byte lead bytes above, and
// exits 0 when each name is right and the code page was asked for exactly once.
void DeriveWithOemCodePage() {
  fake::Reset();
  fake::UseCodePage932();
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\\x80\\x", "x"}, {"C:\\\x81\\x", "\x81\\x"}, {"C:\\\x9F\\x", "\x9F\\x"}, {"C:\\\xA0\\x", "x"},
      {"C:\\\xDF\\x", "x"}, {"C:\\\xE0\\x", "\xE0\\x"}, {"C:\\\xFC\\x", "\xFC\\x"}, {"C:\\\xFD\\x", "x"},
  };
  int wrong = 0;
  for (const auto& c : cases) {
    char name[PATH_BUFFER];
    DeriveServiceName(c.path, name);
    if (strcmp(name, c.name) != 0) ++wrong;
  }
  bool oemAsked = fake::Called("GetCPInfo 1");
  exit(wrong == 0 && oemAsked && fake::system.cpInfoCalls == 1 ? 0 : 10 + wrong);
}

// Under UTF-8 the path's bytes are not in the OEM code page: a system whose OEM code page is 932
// leaves them unsplit, and the "." after a three-byte letter still marks the extension.
void DeriveUnderUtf8OnA932System() {
  fake::Reset();
  fake::system.oemLeadBytes = {0x81, 0x9F, 0xE0, 0xFC};
  char name[PATH_BUFFER];
  DWORD result = DeriveServiceName("C:\\drv\\\xE3\x81\x82.sys", name);
  exit(result == 0 && strcmp(name, "\xE3\x81\x82") == 0 ? 0 : 1);
}

TEST(ServiceNameOemCodePage, UnderUtf8TheOemLeadBytesDoNotApply) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DeriveUnderUtf8OnA932System(), ::testing::ExitedWithCode(0), "");
}

// The OEM lead bytes are read once per process, so this runs in a process of its own: the first
// name derived reads the ranges, inclusive at both ends, and later names read nothing.
TEST(ServiceNameOemCodePage, LeadBytesComeFromTheOemCodePageReadOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DeriveWithOemCodePage(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
