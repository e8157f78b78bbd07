#include "base/settings.h"

#include <cstring>

#include "base/globals.h"
#include "base/text.h"

bool MakeSettingsPath(const char* modulePath, char* out, size_t outSize) {
  static const char kExtension[] = ".ini";
  // The last "." of the whole path, directory part included; with none, the extension is appended.
  const char* dot = strrchr(modulePath, '.');
  size_t keep = dot ? static_cast<size_t>(dot - modulePath) : strlen(modulePath);
  if (keep >= outSize) {
    if (outSize) out[0] = 0;
    return false;
  }
  memcpy(out, modulePath, keep);
  out[keep] = 0;
  if (AppendWhole(out, outSize, keep, kExtension) && CheckText(out, PATH_LIMIT) == 0) return true;
  out[0] = 0;
  return false;
}

DWORD ReadSetting(const char* section, const char* key, char (&buffer)[PATH_BUFFER]) {
  if (!SettingsPath[0]) {
    buffer[0] = 0;
    return 0;
  }
  // Four bytes more than a value may have: the platform cuts a longer value to fit, before a
  // character that would not fit whole, so a cut value keeps at least PATH_BUFFER bytes, more
  // than PATH_LIMIT units of at most three bytes each. The units alone then decide.
  char probe[PATH_BUFFER + 4];
  DWORD length = GetPrivateProfileStringA(section, key, "", probe, sizeof probe, SettingsPath);
  ResultCode checked = CheckText(probe, PATH_LIMIT);
  if (checked) {
    buffer[0] = 0;
    return checked == ERROR_FILENAME_EXCED_RANGE ? SETTING_TOO_LONG : SETTING_NOT_EXACT;
  }
  CopyWhole(buffer, PATH_BUFFER, probe);
  return length;
}

void WriteSetting(const char* section, const char* key, const char* value) {
  if (SettingsPath[0]) WritePrivateProfileStringA(section, key, value, SettingsPath);
}
