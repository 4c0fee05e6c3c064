#pragma once

namespace base {

// Textual path helpers. Each writes into out (size bytes; 0 or less means 2048), cuts what does not
// fit, and returns the length written. Separators become '/'; "." and ".." are resolved textually.

int normalisePath(const char* path, char* out, int size = 0);
/// True unless the path starts at the root ("/").
bool isRelativePath(const char* path);
/// A relative path prefixed with the working directory, normalised; 0 when that cannot be read.
int absolutePath(const char* path, char* out, int size = 0);
/// The path relative to the base directory; a relative path is only normalised.
int relativePath(const char* path, const char* base, char* out, int size = 0);
/// The path relative to the working directory.
int relativePath(const char* path, char* out, int size = 0);
/// The working directory in a process-wide buffer; null when it cannot be read.
const char* currentDirectory();

}
