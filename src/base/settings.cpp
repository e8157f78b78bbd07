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
  // Two bytes more than a value may have: the platform cuts a longer value to fit, on a
  // double-byte code page before a pair that would not fit, so a cut value is one byte short of
  // the larger buffer at most and is told from a whole one by its length.
  char probe[PATH_BUFFER + 2];
  DWORD length = GetPrivateProfileStringA(section, key, "", probe, sizeof probe, SettingsPath);
  if (length >= PATH_BUFFER) {
    buffer[0] = 0;
    return SETTING_TOO_LONG;
  }
  CopyWhole(buffer, PATH_BUFFER, probe);
  return length;
}

void WriteSetting(const char* section, const char* key, const char* value) {
  if (SettingsPath[0]) WritePrivateProfileStringA(section, key, value, SettingsPath);
}
