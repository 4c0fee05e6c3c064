#pragma once

// What the writers of whole files (FileReplacer, NewFile) share: hidden names beside a path, syncing
// a folder, and the line for a file in place whose folder is not on the disk
#include <base/string.h>
#include <cstddef>
#include <sys/types.h>

namespace base {
namespace filewriting {

/// The folder of a path with its closing slash, "." for a bare name
String folderOf(const char* path);
/// The name's first bytes that fit in the room, cut at the start of a character so it stays text
size_t cutLength(const char* name, size_t room);
/// Creates a file of a new hidden name beside the path ("." + name + "." + the process's id + "." + six
/// hex digits, the name cut to the folder's limit), opened for reading and writing, with the mode given
/// as creating a file gives it (the process's umask applies); its descriptor, or -1 with errno. The
/// name is left in temporary. Hidden files of the path left by programs that ended as they wrote
/// (clearLeftovers) go first.
int createTemporary(const char* path, mode_t mode, String& temporary);
/// How many bytes of a hidden name beside a file are not the file's name: "." + "." + id + "." + six
/// digits for a temporary; "." + "." + id + ".ready" for a copy kept ready
const size_t TEMPORARY_TAIL = 19, READY_TAIL = 18;
/// Removes the hidden files beside the path that programs which have ended left as they wrote: a
/// temporary (createTemporary) or a copy kept ready (".<name>.<id>.ready", or ".<name>.ready" as
/// earlier versions named it) whose process is gone. Another running program's are left alone.
void clearLeftovers(const char* path);
/// Puts the folder's entries on the disk: 0, or the errno of the failure
int syncFolder(const char* folder);
/// When the file at the path is in place but its folder could not be synced: the doubt, which is also
/// said on standard output as an error
String sayCrashMayUndo(const char* path, const String& folder, int error);
/// The words for a folder that could not be synced, naming it
String folderReason(const char* folder, int error);

}
}
