#pragma once

namespace script { class Variable; }

/// Runs a definition file's script text in the game data, so its assignments land there.
/// False, with a line, when the file is missing or unreadable; a syntax error keeps what came before it.
bool loadDataFile(script::Variable& data, const char* path);

/// Brings the number keys of "ships" and "items" that the game's rules cannot work with into range,
/// with a warning naming the file and the key
void checkDefinitions(script::Variable& data, const char* path);
