#pragma once

#include <functional>

/// Watches on calls the code under test makes to the C library, for faults that show only in the
/// order or the side effects of those calls. Each watch is off until set and is cleared by the test
/// that set it; the calls themselves always go through.
namespace syscallhooks {

/// Called with the descriptor before each fsync
extern std::function<void(int fd)> onSync;
/// Counts calls of umask
extern int umaskCalls;
/// Set, a successful fclose leaves errno at this value, as the C library may
extern int errnoAfterClose;

}
