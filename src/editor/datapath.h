#pragma once

#include <base/string.h>

namespace editor {

/// Paths inside the data folder, the one place the editor writes files. A path inside it is relative,
/// its parts separated by "/", none of them empty, "." or "..". Every file the editor replaces, renames
/// or removes is a regular file there, never a symbolic link, so a write cannot land outside the folder
/// or turn a link into a copy; folders may be links as long as they lead back inside.
namespace datapath {

/// The data folder, as files inside it are named in messages: "data/" followed by the relative path
extern const char ROOT[];

/// The existing path relative to the folder, the links in its folders resolved; empty when it lies
/// outside the folder or cannot be resolved
base::String relativePath(const char* folder, const char* path);
/// Null when the path is relative with only named parts, else why not. A folder ends in "/"; the empty
/// path is the folder itself
const char* checkRelative(const char* path);
/// Whether the path, links resolved, is the folder or lies inside it; false when either cannot be
/// resolved
bool resolvesInside(const char* folder, const char* path);
/// Null when the file at the path may be replaced, renamed or removed by the editor: a regular file
/// and not a link. Else why not; with mayBeMissing, a path naming nothing passes as well
const char* checkFile(const char* path, bool mayBeMissing = false);
/// Null when the relative path names a file the editor may write in the folder: the path is relative,
/// its folder resolves inside the folder and the file, when there is one, is a regular file. Else why
/// not
const char* checkWritable(const char* folder, const char* relative);

}
}
