#pragma once

#include <base/string.h>
#include <cstddef>

namespace base {

/// The longest name the folder takes, as the folder says (255 where it does not)
size_t nameLimit(const char* folder);

/// The folder for a program's own files of this user: "$XDG_DATA_HOME/<program>/", else
/// "$HOME/.local/share/<program>/", a relative path in either being ignored; empty when neither is known
String userDataFolder(const char* program);

}
