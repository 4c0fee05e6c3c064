#pragma once

#include <base/string.h>
#include <cstdint>

namespace script { class Variable; }

/// Runs a definition file's script text in the game data, so its assignments land there.
/// False, with a line, when the file is missing, unreadable, past the bound of data files (unread),
/// empty, not text, has a syntax error or its run stopped; a syntax error keeps what came before it.
/// The reason, when given, is set to what is wrong with the file as a phrase that follows its name
/// ("cannot be read (Permission denied)"), or cleared.
bool loadDataFile(script::Variable& data, const char* path, base::String* reason = nullptr);

/// What is wrong with a file the game reads, as a phrase that follows its name: the same words
/// wherever the title screen or the console names a file
namespace fileFault {
/// "cannot be read (WHY)"
base::String unreadable(const char* why);
/// "is empty"
base::String empty();
/// "is damaged: it is not text (a 0 byte on line N)"
base::String notText(int line);
/// "is damaged: it stops at an error on line N"
base::String stopsAt(int line);
/// "was not read whole: its run stopped" (past a bound, its budget or its time; said where it stopped)
base::String runStopped();
/// "is larger than N MiB: it was not read" (a data file past its bound, said as the file is opened)
base::String tooLarge(int64_t most);
}

/// Brings the number keys of "ships" and "items" that the game's rules cannot work with into range,
/// with a warning naming the file and the key
void checkDefinitions(script::Variable& data, const char* path);
