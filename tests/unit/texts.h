// Texts that the tests build and compare: the paths every run works on, long runs of one
// character, and the calls the stand-in recorded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The settings file beside the executable, and the driver most runs name: its service is "mydrv".
inline constexpr char kIni[] = "C:\\Tools\\Tavrin.ini";
inline constexpr char kDriver[] = "C:\\drv\\mydrv.sys";
// Another driver, for a path picked or remembered over the one named.
inline constexpr char kOther[] = "C:\\drv\\other.sys";
// Where a move puts kDriver.
inline constexpr char kDriversCopy[] = "C:\\windows\\system32\\drivers\\mydrv.sys";

// The refusal of a path that does not fit the path buffer.
inline constexpr char kPathTooLong[] = "Driver path is too long (at most 259 characters)";
// The refusal of a path that the code page does not carry exactly, from any place.
inline constexpr char kPathNotExact[] = "Driver path has characters that this version of Windows cannot pass on";
// The refusals of a stored line: too long, or not readable in the code page.
inline constexpr char kStoredLineTooLong[] = "Command line in the settings file is too long (at most 259 characters)";
inline constexpr char kStoredLineNotUtf8[] =
    "Command line in the settings file is not valid UTF-8: save the file as UTF-8";
inline constexpr char kNoSettingsFile[] =
    "No settings file: the program's path is too long or has characters that this version of Windows cannot pass on";
inline constexpr char kStoredLineNotExact[] =
    "Command line in the settings file is not valid text in the system's code page: save the file in it";

// n copies of c: the long names and paths that meet the buffers' limits.
inline std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Calls in the order the stand-in records them (fake::calls).
typedef std::vector<std::string> Calls;
