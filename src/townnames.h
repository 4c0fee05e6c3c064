#pragma once

#include <base/string.h>
#include <cstddef>
#include <vector>

// The names still free for towns, one per non-empty line of a text file; each is used once.

/// Replaces the list; a missing file leaves it empty. A line longer than 511 bytes gives one name per
/// part of at most 511 bytes, cut between characters. A line that is not whole text (printable
/// characters in UTF-8, no direction controls) or has no visible character is skipped with a warning
/// naming the file and the line. A byte-order mark at the start of the file is no part of a name.
void loadTownNames(const char* path);
/// The same for the text of a file already read; path names it in the warnings
void readTownNames(const char* text, size_t size, const char* path);
std::vector<base::String>& getTownNames();
/// A random remaining name, which leaves the list (the last moves into its place); "Town" when none is left
base::String takeTownName();
