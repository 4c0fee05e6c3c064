#pragma once

#include <base/string.h>
#include <base/delegate.h>
#include <base/writeresult.h>

namespace particle { class System; }

/// The particle file text of a live system: objects used in several places are written once as
/// "objects[N]" and referred to by that name, so reading the text back rebuilds the same sharing.
/// Empty for a null system.
base::String particleSystemText(const particle::System* system);

/// Writes the system as a particle file, under the comment lines and blank lines that the file being
/// replaced starts with (the rest of it is made anew; only its first 64 KiB are read for them). The text goes to a temporary file of its own
/// beside the path, is flushed to the disk and then replaces the file, so a failed write or a crash
/// leaves the old file whole; the file keeps its mode, and a new one gets the mode creating a file
/// gives. False, with errno saying why, for a null system, a symbolic link (ELOOP: it is neither
/// written through nor replaced), a path that is no regular file, a file that may not be written (no
/// write bit counts as read-only) or a failed write; also when the folder could not be synced after
/// the new file took the old one's place, which a line naming the folder reports, as a crash may
/// yet undo that write. With a check, it is asked once the text is on the disk, right before the
/// replace, so that it sees what changed while the disk took the text: false leaves the old file as
/// it is and fails with ECANCELED. What the write did goes to result when given: for a file in place,
/// doubted or not, the stamp of the text written (not of whatever the path holds by then), and for a
/// doubt that line without "Error: ".
bool writeParticleSystem(const particle::System* system, const char* path, const Delegate<bool()>& check = Delegate<bool()>(), base::WriteResult* result = nullptr);

/// Writes the system, as writeParticleSystem would to the path, to a new file beside it for recovery
/// (NewFile::writeCopy): "<name>.recovered", or "<name>.recovered.2" up to ".99" when that is
/// taken, never over or through anything, whole or not at all, with the mode of the file at the path.
/// A symbolic link at the path is not followed for the leading comments: the copy has none then.
/// Where the file's folder cannot take it, the copy goes to the program's folder in the user's data
/// folder ("$XDG_DATA_HOME/sail/", else "~/.local/share/sail/"). Its path, or empty with errno; a
/// copy whose folder could not be synced has its path, and a line says a crash may undo it.
base::String writeRecoveryCopy(const particle::System* system, const char* path);

/// What writeRecoveryCopy would write now (its leading comments read without a word about them)
base::String recoveryCopyText(const particle::System* system, const char* path);
/// Keeps that copy ready, under the path, for a program ended by its watchdog after an end signal
/// while the main loop is stuck (NewFile::keepCopyReady): written by the same names, said by the same
/// line as writeRecoveryCopy's
void keepRecoveryCopyReady(const particle::System* system, const char* path);
/// Nothing is kept ready for the path any more: saved, closed, or its copy written
void dropRecoveryCopyReady(const char* path);
