#include "base/user_texts.h"

const char kAppCaption[] = "Tavrin";
const char kPathTooLongText[] = "Driver path is too long (at most 259 characters)";
const char kPathNotExactText[] = "Driver path has characters that this version of Windows cannot pass on";
const char kStoredLineTooLongText[] = "Command line in the settings file is too long (at most 259 characters)";
const char kStoredLineNotUtf8Text[] = "Command line in the settings file is not valid UTF-8: save the file as UTF-8";
const char kStoredLineNotExactText[] =
    "Command line in the settings file is not valid text in the system's code page: save the file in it";
const char kNoSettingsFileText[] =
    "No settings file: the program's path is too long or has characters that this version of Windows cannot pass on";
const char kNoConnectionText[] = "Can't connect to service control manager";
const char kNoChainText[] = "no /i or /u: ";
const char kDialogWaitsText[] = "the dialog waits for a person";
const char kUnseenEndText[] = "nobody can see the desktop: the run ends without waiting";

namespace {

// On x64 the code reaches everything relative to itself, and the two pointers here are the image's
// only absolute addresses: their relocations are what lets the loader move it (without any, the
// link leaves out the relocation table, and the image always loads at its preferred base).
struct PathRefusal {
  ResultCode code;
  const char* text;
};
const PathRefusal kPathRefusals[] = {
    {ERROR_FILENAME_EXCED_RANGE, kPathTooLongText},
    {ERROR_NO_UNICODE_TRANSLATION, kPathNotExactText},
};

}  // namespace

const char* PathRefusalText(ResultCode code) {
  for (const PathRefusal& refusal : kPathRefusals)
    if (refusal.code == code) return refusal.text;
  return nullptr;
}
