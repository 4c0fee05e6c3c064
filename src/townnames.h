#pragma once

#include <base/string.h>
#include <vector>

// The names still free for towns, one per non-empty line of a text file; each is used once.

/// Replaces the list; a missing file leaves it empty. A line longer than 511 characters gives
/// one name per 511-character part.
void loadTownNames(const char* path);
std::vector<base::String>& getTownNames();
/// A random remaining name, which leaves the list (the last moves into its place); "Town" when none is left
base::String takeTownName();
