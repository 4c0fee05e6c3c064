#pragma once

#include <base/filestamp.h>
#include <base/string.h>

namespace base {

/// What writing a whole file did, the same for a replace, a new file and a copy. Written only when
/// the file is in place and its folder's entry is on the disk too. A file in place whose folder could
/// not be synced has its path and a doubt, but is not written: a crash may yet undo it.
struct WriteResult {
	bool written = false;
	/// Where the file stands once it is in place, doubted or not; empty while it is not
	String path;
	/// When it is in place but a crash may undo it, the line said on standard output (after "Error: "):
	/// "Wrote 'PATH', but a crash may undo it: cannot sync the folder 'FOLDER/': REASON"; else empty
	String doubt;
	/// The errno of the first failure, that of the folder's sync for a doubt; 0 when written
	int error = 0;
	/// What was put in place, doubted or not: the file as its descriptor showed it once the bytes were
	/// on the disk, before it took its name, and the hash of the bytes written. Another program's change
	/// at the path after that never passes for it, as a new look at the path would. Empty while nothing
	/// is in place
	FileStamp stamp;
};

}
