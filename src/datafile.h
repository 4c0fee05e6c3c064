#pragma once

#include <base/string.h>

namespace script { class Variable; }

/// Runs a definition file's script text in the game data, so its assignments land there.
/// False, with a line, when the file is missing, unreadable, empty, not text or has a syntax error; a
/// syntax error keeps what came before it. The reason, when given, is set to what is wrong with the
/// file as a phrase that follows its name ("cannot be read (Permission denied)"), or cleared.
bool loadDataFile(script::Variable& data, const char* path, base::String* reason = nullptr);

/// Brings the number keys of "ships" and "items" that the game's rules cannot work with into range,
/// with a warning naming the file and the key
void checkDefinitions(script::Variable& data, const char* path);
