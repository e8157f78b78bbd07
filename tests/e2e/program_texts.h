// The program's own texts that cases in several files compare: the driver's state in the status
// line, and the refusals of a path that does not fit or that the code page cannot carry.
#pragma once

namespace e2e {

inline constexpr char kNotInstalled[] = "Driver (or service) is not installed";
inline constexpr char kRunning[] = "Driver (or service) is running";
inline constexpr char kStopped[] = "Driver/service exists, not started";
inline constexpr char kDisabled[] = "Driver (or service) is disabled";

inline constexpr char kPathTooLong[] = "Driver path is too long (at most 259 characters)";
inline constexpr char kPathNotExact[] = "Driver path has characters that this version of Windows cannot pass on";
inline constexpr char kStoredLineTooLong[] = "Command line in the settings file is too long (at most 259 characters)";
inline constexpr char kStoredLineNotUtf8[] =
    "Command line in the settings file is not valid UTF-8: save the file as UTF-8";

}  // namespace e2e
