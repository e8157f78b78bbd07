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
  if (AppendWhole(out, outSize, keep, kExtension)) return true;
  out[0] = 0;
  return false;
}

DWORD ReadSetting(const char* section, const char* key, char (&buffer)[PATH_BUFFER]) {
  if (!SettingsPath[0]) {
    buffer[0] = 0;
    return 0;
  }
  return GetPrivateProfileStringA(section, key, "", buffer, PATH_BUFFER, SettingsPath);
}

void WriteSetting(const char* section, const char* key, const char* value) {
  if (SettingsPath[0]) WritePrivateProfileStringA(section, key, value, SettingsPath);
}
