#pragma once

#include "editor/editorcomponent.h"
#include <base/filestamp.h>
#include <base/string.h>
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace gui { class Root; class Widget; }
namespace particle { class Manager; class System; }

namespace editor {

class ParticleEditor;

/// The editor tool that opens particle files: one particle editor window per system, whose changes
/// show at once in the running effects and are saved back to the files.
class ParticleEditorComponent : public EditorComponent {
	public:
	ParticleEditorComponent();
	~ParticleEditorComponent() override;

	void initialise() override;
	/// Whether a text box of an open particle editor lies there
	bool mouseEvent(const Point& position, int button) override;
	/// A file dropped on a text box of an open particle editor is typed into it
	bool dropFile(const Point& position, int button, const char* path) override;

	/// The open-file handler: takes files ending in ".pt" that the resource hub can load
	bool openParticleFile(const char* name);
	/// Raises the editor already showing the system, or opens a new one
	ParticleEditor* openEditor(particle::System* system, const char* name);
	/// Writes every modified system back to its file, also those whose editor was closed unsaved.
	/// A file is only written inside data/ and never through a symbolic link. A file gone from disk is
	/// made anew; when another file took its name, or the file was changed, since it was opened or last
	/// saved, the person is asked first (Overwrite or Cancel) and the edits wait for the answer.
	/// Overwrite writes over the file the question showed and nothing newer: a file changed again
	/// after the question, or while the edits are written, is asked about again.
	void saveAll();
	/// The program ends on a signal: each system with unsaved edits, text typed into its boxes and not
	/// applied included, is written to a recovery copy beside its file (writeRecoveryCopy), never over
	/// it, and the copy's name printed. Nothing is asked.
	void saveForRecovery() override;

	/// The file read as that device and inode was renamed: its system is saved to the new path
	/// (relative to the working folder) and the hub knows it by the new name (relative to data/)
	void fileRenamed(dev_t device, ino_t inode, const char* path, const char* name);
	/// Whether the file read as that device and inode holds a system with edits not saved, in an open
	/// editor or kept from a closed one
	bool fileHasUnsavedEdits(dev_t device, ino_t inode) const;
	/// The file read as that device and inode was deleted: its system's next save writes a new file
	void fileDeleted(dev_t device, ino_t inode);
	/// Where the system is saved; empty when it has no file record
	const char* getSavePath(const particle::System* system) const;
	/// Whether a system keeps edits of a closed editor that were not saved
	bool hasUnsavedEdits(const particle::System* system) const;
	/// Whether any edit, in an open editor or kept from a closed one, waits for Save
	bool hasUnsavedChanges() const;
	/// With unsaved edits the program asks first (Save, Discard, Cancel) and ends once Save wrote
	/// them or Discard was chosen. Text typed into a box and not applied counts as an edit. Without
	/// the question (a damaged layout, or a question lacking one of its buttons) the edits go to
	/// recovery copies, as on a signal, and the program ends; when some copy cannot be written it
	/// stays open, until asked to end once more, which writes only the copies still missing.
	bool quitRequested() override;
	gui::Widget* getQuitQuestion() const { return m_question; }
	/// Asked before a file that changed on disk is overwritten; shown while an answer is awaited
	gui::Widget* getOverwriteQuestion() const { return m_overwrite; }

	/// Editors opened later restart the instances of this manager after changes
	void setParticleManager(particle::Manager* manager) { m_manager = manager; }
	particle::Manager* getParticleManager() const { return m_manager; }
	/// The manager every new component starts with; the program sets its own
	static void setDefaultManager(particle::Manager* manager);

	gui::Widget* getWindow() const { return m_window; }
	const std::vector<ParticleEditor*>& getEditors() const { return m_editors; }
	/// Called by an editor that goes
	void forgetEditor(ParticleEditor* editor);
	/// Called by an editor that applied an edit to its system: the copy the watchdog writes, when the
	/// program is ended by it after an end signal while the main loop is stuck, is made anew
	void editApplied(const particle::System* system);

	private:
	/// A system opened from a file: where it goes back and which file that was
	struct OpenFile {
		particle::System* system;	// null once the hub destroyed it
		base::String path;
		bool known;	// the file existed when opened or last saved
		base::FileStamp stamp;	// the file then
		bool unsaved;	// edits left by a closed editor
	};
	/// A system whose file changed on disk, the question about it, and the file it showed
	struct Conflict {
		particle::System* system;	// null once the hub destroyed it
		base::String text;
		bool exists;	// there was a file at the path
		base::FileStamp seen;	// and this was it
	};
	/// How the file at the path differs from the one the system was read from or last saved to
	enum Change { SAME, GONE, APPEARED, REPLACED, CHANGED };
	static Change changeOf(const OpenFile& file, bool exists, const base::FileStamp& now);
	/// The path of a save as last looked at
	struct OnDisk {
		bool exists;
		base::FileStamp stamp;	// what was there
		bool gone;	// the file the system came from was not: it is made anew
	};
	/// Looks at the path again right before the edits take its place: SAME to go on (also when the
	/// file went meanwhile), else the change, with disk now showing the file seen
	static Change lookAgain(const OpenFile& file, OnDisk& disk);
	/// The record of a system; those of systems the hub destroyed hold none
	OpenFile* findFile(const particle::System* system);
	const OpenFile* findFile(const particle::System* system) const;
	/// The hub is about to destroy the system
	void systemDestroyed(const particle::System* system);
	/// The record of the file a system shows: the stamp of the text the hub read it from, so that a
	/// change since, also one before the editor opened, is asked about; else the file as it is now
	OpenFile& recordFile(particle::System* system, const char* name);
	/// What came of saving one system
	enum SaveOutcome {
		SAVED,	// the file holds the edits
		ASKED,	// the file changed on disk: the question waits for the person, nothing was written
		FAILED,	// nothing was written; the reason is in the console and the editor's window
		DOUBTED,	// written, but a crash may undo it (said in the window); the file is the editor's now
	};
	/// Writes one system. Another file at its name, or other bytes in it, are overwritten only once
	/// the person answered Overwrite to the question that showed that very file (answered); else the
	/// question goes to the person.
	SaveOutcome save(OpenFile& file, ParticleEditor* editor, const Conflict* answered = nullptr);
	/// Says a save's outcome in the console and the editor's window
	SaveOutcome report(ParticleEditor* editor, SaveOutcome outcome, const char* line);
	/// The open editor of a system; null when it has none
	ParticleEditor* findEditor(const particle::System* system) const;
	/// Queues the question whether to overwrite the file, shown once those before it are answered
	void askOverwrite(const OpenFile& file, const char* text, bool exists, const base::FileStamp& seen);
	void showOverwriteQuestion();
	void answerOverwrite(bool overwrite);
	void showStatus(ParticleEditor* editor, const char* line);
	/// The files with unsaved edits, separated by commas
	base::String unsavedFiles() const;
	/// Each editor's typed text that was not applied is applied
	void applyTypedText(bool forRecovery = false);
	/// Writes every system with unsaved edits to a recovery copy and says where; false when some edit
	/// could not be kept
	bool writeRecoveryCopies();
	/// The question of that name in the editor's layout, hidden; null when it is missing or lacks one of
	/// its buttons (said), since it could not be answered
	static gui::Widget* findQuestion(gui::Root* root, const char* name, const char* const* buttons, int count);
	/// Shows the question before quitting with its text; the answer ends the program or not
	void askBeforeQuitting(const char* text);
	void answerQuit(int answer);
	/// The question on quitting answered so that the program ends
	void endAfterQuestion();

	gui::Widget* m_window;
	particle::Manager* m_manager;
	std::vector<ParticleEditor*> m_editors;
	std::vector<OpenFile> m_files;
	bool m_closing;
	gui::Widget* m_question;	// asked before quitting with unsaved edits
	bool m_quitAllowed;	// answered: the program may end with the edits as they are
	bool m_recovered;	// ending on a signal: the edits went to recovery copies
	bool m_lossTold;	// asked to end, unasked and without a copy: a second time ends with the loss
	bool m_saveThenQuit;	// Save answered on quitting, and a file changed on disk awaits its own answer
	gui::Widget* m_overwrite;	// asked before a file that changed on disk is overwritten
	std::vector<Conflict> m_conflicts;	// awaiting an answer, the first one asked
	/// A file whose edits went to a recovery copy, and their text then. Kept by the file, not the
	/// system, whose address another system may take once it is gone; dropped when the file is saved,
	/// renamed or closed, after which a copy is written anew
	struct Copied {
		base::String path;
		base::String text;
	};
	std::vector<Copied> m_copied;
	void forgetCopy(const base::String& path);
	/// The copies kept ready for the watchdog follow the unsaved edits (those writeRecoveryCopies
	/// writes): each file with some has its copy kept ready, made anew only for the edited system when
	/// one is given; the others have none. Without a system that could have a copy, none is kept
	void keepCopiesReady(const particle::System* edited = nullptr, bool none = false);
	std::vector<base::String> m_ready;	// the files with a copy kept ready
};

}
