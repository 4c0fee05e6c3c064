#pragma once

namespace base {
namespace platform {
/// Calls found(name, isDirectory, user) for every entry of the directory, the "." and ".." entries
/// included; false when the directory cannot be read.
bool listDirectory(const char* path, void (*found)(const char* name, bool isDirectory, void* user), void* user);
}
}
