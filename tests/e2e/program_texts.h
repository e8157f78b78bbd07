// The program's own texts that cases in several files compare: the driver's state in the status
// line, and the refusal of a path that does not fit.
#pragma once

namespace e2e {

inline constexpr char kNotInstalled[] = "Driver (or service) is not installed";
inline constexpr char kRunning[] = "Driver (or service) is running";
inline constexpr char kStopped[] = "Driver/service exists, not started";
inline constexpr char kDisabled[] = "Driver (or service) is disabled";

inline constexpr char kPathTooLong[] = "Driver path is too long (at most 259 characters)";

}  // namespace e2e
