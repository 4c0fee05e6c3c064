#pragma once

#include <functional>

/// Watches on calls the code under test makes to the C library, for faults that show only in the
/// order or the side effects of those calls. Each watch is off until set and is cleared by the test
/// that set it; the calls themselves go through unless a watch makes one fail.
namespace syscallhooks {

/// Called with the descriptor before each fsync
extern std::function<void(int fd)> onSync;
/// Asked before each fsync: a non-zero errno makes that call fail with it
extern std::function<int(int fd)> syncError;
/// Sets syncError so that every fsync of a folder fails with the error, as on a file system that
/// cannot put its entries on the disk; syncError = nullptr ends it
void failFolderSyncs(int error);
/// Asked before each open: a non-zero errno makes that call fail with it
extern std::function<int(const char* path, int flags)> openError;
/// Asked before each link: a non-zero errno makes that call fail with it, as a folder without hard
/// links does
extern std::function<int(const char* from, const char* to)> linkError;
/// Asked before each renameat2: a non-zero errno makes that call fail with it, as a file system that
/// cannot rename without replacing does (EINVAL)
extern std::function<int(const char* from, const char* to, unsigned flags)> renameError;
/// Asked before each plain rename: a non-zero errno makes that call fail with it, as a file system that
/// cannot rename at all does
extern std::function<int(const char* from, const char* to)> plainRenameError;
/// Called after each rename that succeeded, as another program acting right after it would
extern std::function<void(const char* from, const char* to)> afterRename;
/// Set, pathconf says a folder's names may be this long at most, as a file system with a shorter
/// limit than the system's does
extern long nameMax;
/// Counts calls of umask
extern int umaskCalls;
/// Set, a successful fclose leaves errno at this value, as the C library may
extern int errnoAfterClose;

}
