#include "editor/particleeditorcomponent.h"
#include <algorithm>
#include "editor/particleeditor.h"
#include "editor/particlenode.h"
#include "editor/particlewriter.h"
#include "editor/datapath.h"
#include "editor/gradientbox.h"
#include "editor/sceneeditor.h"
#include "editor/assetbrowser.h"
#include "editor/statusline.h"
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/label.h>
#include <base/gui/textbox.h>
#include <base/gui/window.h>
#include <base/gamestate.h>
#include <base/resources.h>
#include <base/resourcemanager.h>
#include <base/resourceloaders.h>
#include <base/print.h>
#include <base/utf8.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace editor {

namespace {
particle::Manager* defaultManager = nullptr;

// The answers of the question before quitting, in the order of its buttons
enum { QUIT_SAVE, QUIT_DISCARD, QUIT_CANCEL };
}

void ParticleEditorComponent::setDefaultManager(particle::Manager* manager) {
	defaultManager = manager;
}

ParticleEditorComponent::ParticleEditorComponent()
	: m_window(nullptr), m_manager(defaultManager), m_closing(false), m_question(nullptr), m_quitAllowed(false), m_recovered(false), m_lossTold(false), m_saveThenQuit(false), m_overwrite(nullptr) {
	Delegate<void(const particle::System*)> destroyed;
	destroyed.bind(this, &ParticleEditorComponent::systemDestroyed);
	base::ParticleLoader::watchDestroyed(this, destroyed);
}

ParticleEditorComponent::~ParticleEditorComponent() {
	base::ParticleLoader::unwatchDestroyed(this);
	m_closing = true;
	// Each editor takes its window out of the editor's root, which outlives the tools
	while(!m_editors.empty()) delete m_editors.back();
	keepCopiesReady(nullptr, true);
	// Nobody is left to act on an answer
	if(m_overwrite) m_overwrite->setVisible(false);
}

void ParticleEditorComponent::initialise() {
	gui::Root::registerWidget<GradientBox>();
	gui::Root::registerWidget<ParticleNode>();
	nodegraph::registerWidgets();
	if(getOwner()) getOwner()->addFileHandler(this, &ParticleEditorComponent::openParticleFile);
	m_window = loadLayout("particles.xml");
	gui::Root* root = getOwner() ? getOwner()->getGUI() : nullptr;
	// Asked before Save overwrites a file that another took the place of
	const char* overwriteButtons[] = { "overwriteyes", "overwritecancel" };
	m_overwrite = findQuestion(root, "particleoverwrite", overwriteButtons, 2);
	if(m_overwrite) {
		m_overwrite->getWidget<gui::Button>("overwriteyes")->eventPressed.bind([this](gui::Button*) { answerOverwrite(true); });
		m_overwrite->getWidget<gui::Button>("overwritecancel")->eventPressed.bind([this](gui::Button*) { answerOverwrite(false); });
		if(gui::Window* w = gui::Widget::cast<gui::Window>(m_overwrite)) w->eventClosed.bind([this](gui::Window*) { answerOverwrite(false); });
	}
	// Asked before the program ends with edits unsaved, as the asset browser asks before a delete
	const char* buttons[] = { "quitsave", "quitdiscard", "quitcancel" };
	m_question = findQuestion(root, "particlequit", buttons, 3);
	if(!m_question) return;
	for(int i = 0; i < 3; ++i) m_question->getWidget<gui::Button>(buttons[i])->eventPressed.bind([this, i](gui::Button*) { answerQuit(i); });
	if(gui::Window* w = gui::Widget::cast<gui::Window>(m_question)) w->eventClosed.bind([this](gui::Window*) { answerQuit(QUIT_CANCEL); });
}

gui::Widget* ParticleEditorComponent::findQuestion(gui::Root* root, const char* name, const char* const* buttons, int count) {
	gui::Widget* question = root ? root->getWidget<gui::Widget>(name) : nullptr;
	if(!question) return nullptr;
	question->setVisible(false);
	// A question that cannot be answered would hold the program: without all its buttons it counts
	// as missing, and what is done without it is done
	for(int i = 0; i < count; ++i) {
		if(question->getWidget<gui::Button>(buttons[i])) continue;
		base::print("Warning: The question %s in data/editor/particles.xml has no button %s; it is not asked\n", base::Plain(name), base::Plain(buttons[i]));
		return nullptr;
	}
	return question;
}

bool ParticleEditorComponent::hasUnsavedChanges() const {
	for(ParticleEditor* e: m_editors) if(e->isModified()) return true;
	// Kept edits of closed editors count while the hub holds their system, as Save writes only those
	base::Resources* hub = base::Resources::getInstance();
	for(const OpenFile& f: m_files) if(f.unsaved && hub && hub->particles.getName(f.system)) return true;
	return false;
}

base::String ParticleEditorComponent::unsavedFiles() const {
	base::String list;
	auto add = [&list](const char* path) {
		if(!list.empty()) list += ", ";
		list += path && path[0] ? path : "a particle system without a file";
	};
	for(ParticleEditor* e: m_editors) if(e->isModified()) add(getSavePath(e->getSystem()));
	base::Resources* hub = base::Resources::getInstance();
	for(const OpenFile& f: m_files) if(f.unsaved && hub && hub->particles.getName(f.system)) add(f.path);
	return list;
}

void ParticleEditorComponent::applyTypedText(bool forRecovery) {
	for(size_t i = 0; i < m_editors.size(); ++i) m_editors[i]->applyTypedText(forRecovery);
}

bool ParticleEditorComponent::quitRequested() {
	// Text typed into a box and not applied is an edit as well: the question below would take the
	// keyboard from the box and apply it then, and Save must write it
	if(!m_quitAllowed) applyTypedText();
	if(m_quitAllowed || !hasUnsavedChanges()) return true;
	if(!m_question) {
		// Nobody can be asked (the editor's layout lacks the question): the edits are kept as on a
		// signal, and the program ends as it was asked to
		base::print("Warning: No question window to ask about unsaved changes to %s; they are kept in recovery copies\n", base::Name(unsavedFiles()));
		if(writeRecoveryCopies() || m_lossTold) {
			m_recovered = true;
			return true;
		}
		// Not even a copy could be written: the edits are in this program alone, so it stays, once
		m_lossTold = true;
		printf("Error: The program stays open so that the unsaved changes are not lost: save them, or close it again to end without them\n");
		return false;
	}
	if(!m_question->isVisible()) {
		base::print("Warning: Unsaved changes to %s: save them before quitting?\n", base::Name(unsavedFiles()));
		askBeforeQuitting(base::String::format("Save the changes to %s before quitting?", unsavedFiles().str()));
	}
	else m_question->raise();
	return false;
}

void ParticleEditorComponent::askBeforeQuitting(const char* text) {
	if(gui::Label* label = m_question->getWidget<gui::Label>("quittext")) label->setCaption(text);
	m_question->setVisible(true);
	m_question->raise();
	m_question->setFocus();
}

void ParticleEditorComponent::answerQuit(int answer) {
	m_saveThenQuit = false;
	if(answer == QUIT_SAVE) {
		saveAll();
		if(hasUnsavedChanges()) {
			// A file that changed on disk waits for its own answer first; Overwrite there saves it, and
			// the program ends once nothing is left unsaved
			if(m_overwrite && m_overwrite->isVisible()) {
				m_saveThenQuit = true;
				askBeforeQuitting(base::String::format("Saving %s: a file changed on disk is asked about first; the program ends once all is saved", unsavedFiles().str()));
				m_overwrite->raise();
				return;
			}
			// What could not be written is asked about again; the reason is in the console and its window
			askBeforeQuitting(base::String::format("Could not save %s (the console says why). Save again, discard the changes or cancel?", unsavedFiles().str()));
			return;
		}
	}
	m_question->setVisible(false);
	if(answer == QUIT_CANCEL) return;
	if(answer == QUIT_DISCARD) {
		base::print("Warning: Unsaved changes to %s discarded\n", base::Name(unsavedFiles()));
		keepCopiesReady(nullptr, true);
	}
	endAfterQuestion();
}

void ParticleEditorComponent::endAfterQuestion() {
	m_question->setVisible(false);
	m_quitAllowed = true;
	base::GameState* state = getOwner() ? getOwner()->getState() : nullptr;
	base::GameStateManager* manager = state ? state->getManager() : nullptr;
	// Another component may still hold the program back; the edits are asked about again then
	if(!manager || !manager->requestQuit()) m_quitAllowed = false;
}

void ParticleEditorComponent::forgetEditor(ParticleEditor* editor) {
	// The system keeps the edits, so they wait for the next opening or for Save
	base::Resources* hub = base::Resources::getInstance();
	bool held = hub && hub->particles.getName(editor->getSystem());
	OpenFile* file = editor->isModified() && held ? findFile(editor->getSystem()) : nullptr;
	if(file) {
		file->unsaved = true;
		if(!m_closing) base::print("Warning: Unsaved changes to %s are kept for the next opening of the file\n", base::Name(file->path));
	}
	else if(editor->isModified() && m_closing && !m_recovered) printf("Warning: Unsaved changes lost\n");
	// Let go of, the file's copy is not taken for that of what its path holds next
	if(!m_closing) forgetCopy(getSavePath(editor->getSystem()));
	for(size_t i = 0; i < m_editors.size(); ++i) {
		if(m_editors[i] == editor) {
			m_editors[i] = m_editors.back();
			m_editors.pop_back();
			break;
		}
	}
	if(!m_closing) keepCopiesReady();
}

void ParticleEditorComponent::editApplied(const particle::System* system) {
	keepCopiesReady(system);
}

void ParticleEditorComponent::keepCopiesReady(const particle::System* edited, bool none) {
	std::vector<base::String> now;
	base::Resources* hub = base::Resources::getInstance();
	auto keep = [&](const particle::System* system) {
		const OpenFile* file = findFile(system);
		if(!file || file->path.empty() || std::find(now.begin(), now.end(), file->path) != now.end()) return;
		now.push_back(file->path);
		bool kept = std::find(m_ready.begin(), m_ready.end(), file->path) != m_ready.end();
		if(!edited || system == edited || !kept) keepRecoveryCopyReady(system, file->path);
	};
	if(!none) {
		for(ParticleEditor* e: m_editors) if(e->isModified()) keep(e->getSystem());
		for(OpenFile& f: m_files) if(f.unsaved && hub && hub->particles.getName(f.system)) keep(f.system);
	}
	for(const base::String& path: m_ready) {
		if(std::find(now.begin(), now.end(), path) == now.end()) dropRecoveryCopyReady(path);
	}
	m_ready.swap(now);
}

bool ParticleEditorComponent::openParticleFile(const char* name) {
	size_t length = name ? strlen(name) : 0;
	if(length < 3 || strcmp(name + length - 3, ".pt") != 0) return false;
	base::Resources* hub = base::Resources::getInstance();
	if(!hub) return false;
	// A name with no file and nothing kept of it was mistyped: the caller says so in one line, and the
	// loader is not asked to say it again
	particle::System* system = hub->particles.getExisting(name);
	char found[PATH_MAX];
	if(!system && !hub->particles.findFile(name, found, sizeof(found))) {
		if(getOwner()) getOwner()->refuseFile(name, "no such file");
		return false;
	}
	if(!system) system = hub->particles.get(name);
	const base::ParticleLoader* loader = dynamic_cast<const base::ParticleLoader*>(hub->particles.getDefaultLoader());
	if(!system) {
		// The loader said why when it tried; a name that failed before is not read again
		const base::ParticleLoader::Failure* failure = loader ? loader->getFailure(name) : nullptr;
		if(getOwner()) getOwner()->refuseFile(failure ? failure->path.str() : name, failure ? failure->reason.str() : "it cannot be loaded");
		return false;
	}
	// The game plays what came before a file's damage; opened as the file, a save would drop the rest
	const base::ParticleLoader::Source* source = loader ? loader->getSource(system) : nullptr;
	if(source && !source->unread.empty()) {
		if(getOwner()) getOwner()->refuseFile(source->path, source->unread);
		return false;
	}
	openEditor(system, name);
	return true;
}

ParticleEditor* ParticleEditorComponent::openEditor(particle::System* system, const char* name) {
	for(ParticleEditor* e: m_editors) {
		if(e->getSystem() == system) {
			e->getWindow()->setVisible(true);
			e->getWindow()->raise();
			return e;
		}
	}
	gui::Root* root = getOwner() ? getOwner()->getGUI() : nullptr;
	if(!m_window || !root) return nullptr;
	gui::Widget* window = m_window->clone();
	if(!window) return nullptr;
	window->setVisible(true);
	gui::Widget* top = root->getRootWidget();
	top->add(window);
	// Saves are reported in the window: a line along the foot of the graph unless the layout has one
	if(!window->getWidget<gui::Label>("status")) {
		gui::Widget* graph = window->findWidget("graph");
		gui::Widget* holder = graph && graph->getParent() ? graph->getParent() : window;
		Rect r = graph ? graph->getRect() : Rect(0, holder->getSize().y - 22, holder->getSize().x, 22);
		gui::Label* status = new StatusLine(Rect(r.x, r.y + r.height - 22, r.width, 22), root->getSkin("default"));
		status->setName("status");
		status->setAnchor("lrb");
		status->setTangible(0);
		status->setVisible(false);
		holder->add(status);
	}
	ParticleEditor* editor = new ParticleEditor(this, system, window, name);
	m_editors.push_back(editor);
	OpenFile& file = recordFile(system, name);
	if(file.unsaved) {
		file.unsaved = false;
		editor->setModified();
		showStatus(editor, base::String::format("Unsaved changes to %s", file.path.str()));
	}
	// Changed since the game read it: the editor shows the system the game runs, not the file
	base::FileStamp now;
	bool exists = base::FileStamp::read(file.path, now);
	Change change = changeOf(file, exists, now);
	if(change != SAME && change != GONE) {
		base::String line = base::String::format("Warning: %s changed on disk since it was read; the editor shows it as it was read, and Save asks before writing over the change", file.path.str());
		base::print("%s\n", base::Name(line));
		showStatus(editor, line);
	}
	if(gui::Button* save = window->getWidget<gui::Button>("save")) save->eventPressed.bind([this](gui::Button*) { saveAll(); });
	// Cascade: a new window never hides exactly behind another
	for(bool moved = true; moved;) {
		moved = false;
		for(gui::Widget* other: *top) {
			if(other != window && other->isVisible() && other->getPosition() == window->getPosition()) {
				window->setPosition(window->getPosition() + Point(16, 16));
				moved = true;
				break;
			}
		}
	}
	// Cascaded windows stay inside the editor's root where they fit in it
	Point size = top->getSize(), at = window->getPosition(), own = window->getSize();
	if(own.x <= size.x) at.x = std::min(at.x, size.x - own.x);
	if(own.y <= size.y) at.y = std::min(at.y, size.y - own.y);
	window->setPosition(at.x, at.y);
	return editor;
}

ParticleEditorComponent::OpenFile* ParticleEditorComponent::findFile(const particle::System* system) {
	for(OpenFile& f: m_files) if(system && f.system == system) return &f;
	return nullptr;
}

const ParticleEditorComponent::OpenFile* ParticleEditorComponent::findFile(const particle::System* system) const {
	for(const OpenFile& f: m_files) if(system && f.system == system) return &f;
	return nullptr;
}

void ParticleEditorComponent::systemDestroyed(const particle::System* system) {
	// Its records go with it: a system made later at the same address is another file's, and is not
	// to be saved over this one. Only marked: the hub may destroy one while a loop here goes through
	// the list (a rename binding a name)
	for(OpenFile& f: m_files) if(f.system == system) f.system = nullptr;
	for(Conflict& c: m_conflicts) if(c.system == system) c.system = nullptr;
	keepCopiesReady();
}

const char* ParticleEditorComponent::getSavePath(const particle::System* system) const {
	const OpenFile* f = findFile(system);
	return f ? f->path.str() : "";
}

bool ParticleEditorComponent::hasUnsavedEdits(const particle::System* system) const {
	const OpenFile* f = findFile(system);
	return f && f->unsaved;
}

ParticleEditorComponent::OpenFile& ParticleEditorComponent::recordFile(particle::System* system, const char* name) {
	if(OpenFile* f = findFile(system)) return *f;
	m_files.erase(std::remove_if(m_files.begin(), m_files.end(), [](const OpenFile& f) { return !f.system; }), m_files.end());
	base::Resources* hub = base::Resources::getInstance();
	const char* known = hub ? hub->particles.getName(system) : nullptr;
	OpenFile f{system, base::String::format("%s%s", datapath::ROOT, known ? known : name ? name : ""), false, base::FileStamp(), false};
	// A save must not land on whatever takes its name later, nor on other bytes. The editor shows the
	// system as the hub read it, perhaps long before: what changed since is another program's
	const base::ParticleLoader* loader = hub ? dynamic_cast<const base::ParticleLoader*>(hub->particles.getDefaultLoader()) : nullptr;
	const base::ParticleLoader::Source* source = loader ? loader->getSource(system) : nullptr;
	if(source && source->path == f.path) {
		f.known = true;
		f.stamp = source->stamp;
	}
	// Not read from that file by the hub: the entry as it is now
	else f.known = base::FileStamp::read(f.path, f.stamp);
	m_files.push_back(f);
	return m_files.back();
}

void ParticleEditorComponent::fileRenamed(dev_t device, ino_t inode, const char* path, const char* name) {
	// Outside the data folder the system cannot follow; a save then refuses, as for a deleted file
	base::String inside = datapath::relativePath(datapath::ROOT, path);
	if(inside.empty()) return;
	const char* relative = inside.str();
	base::Resources* hub = base::Resources::getInstance();
	for(OpenFile& f: m_files) {
		if(!f.system || !f.known || f.stamp.device != device || f.stamp.inode != inode) continue;
		forgetCopy(f.path);
		f.path = base::String::format("%s%s", datapath::ROOT, relative);
		// The new name opens this system, not a second copy read from the file
		if(hub) hub->particles.add(name ? name : relative, f.system);
		for(ParticleEditor* e: m_editors) {
			if(e->getSystem() != f.system) continue;
			e->showFileName(relative);
		}
		// Nothing was written: edits not yet saved go to the new name on the next Save
		if(fileHasUnsavedEdits(device, inode)) base::print("Particle system %s is saved to %s on the next Save\n", base::Name(relative), base::Name(f.path));
		else base::print("Particle system %s is now saved as %s\n", base::Name(relative), base::Name(f.path));
	}
	keepCopiesReady();
}

bool ParticleEditorComponent::fileHasUnsavedEdits(dev_t device, ino_t inode) const {
	for(const OpenFile& f: m_files) {
		if(!f.system || !f.known || f.stamp.device != device || f.stamp.inode != inode) continue;
		if(f.unsaved) return true;
		for(const ParticleEditor* e: m_editors) {
			if(e->getSystem() == f.system && e->isModified()) return true;
		}
	}
	return false;
}

void ParticleEditorComponent::fileDeleted(dev_t device, ino_t inode) {
	for(OpenFile& f: m_files) {
		if(!f.system || !f.known || f.stamp.device != device || f.stamp.inode != inode) continue;
		// The system is all that is left of the file: a save makes it anew, and refuses a file that
		// takes the name meanwhile
		f.known = false;
		ParticleEditor* open = nullptr;
		for(ParticleEditor* e: m_editors) {
			if(e->getSystem() == f.system) open = e;
		}
		if(!f.unsaved && !(open && open->isModified())) continue;
		base::String line = base::String::format("Warning: %s was deleted; Save writes its unsaved changes to a new file", f.path.str());
		base::print("%s\n", base::Name(line));
		showStatus(open, line);
	}
	// Its copy has no leading comments now, as the loop's would not
	keepCopiesReady();
}

void ParticleEditorComponent::showStatus(ParticleEditor* editor, const char* line) {
	gui::Label* status = editor && editor->getWindow() ? editor->getWindow()->getWidget<gui::Label>("status") : nullptr;
	if(!status) return;
	// Names in it as the caption and the asset browser show them: a control character written out
	status->setCaption(gui::Label::printable(status, line));
	status->setVisible(true);
}

ParticleEditorComponent::Change ParticleEditorComponent::changeOf(const OpenFile& file, bool exists, const base::FileStamp& now) {
	if(!exists) return file.known ? GONE : SAME;
	if(!file.known) return APPEARED;
	if(!now.sameEntry(file.stamp)) return REPLACED;
	return now == file.stamp ? SAME : CHANGED;
}

ParticleEditorComponent::Change ParticleEditorComponent::lookAgain(const OpenFile& file, OnDisk& disk) {
	base::FileStamp later;
	if(!base::FileStamp::read(file.path, later)) {
		disk.gone = file.known;
		return SAME;
	}
	if(disk.exists && later == disk.stamp) return SAME;
	// A file where there was none is another one, whatever was there before; the file as it was read
	// is no change
	Change change = disk.exists ? changeOf(file, true, later) : APPEARED;
	if(change == SAME) return SAME;
	disk.exists = true;
	disk.stamp = later;
	return change;
}

ParticleEditorComponent::SaveOutcome ParticleEditorComponent::report(ParticleEditor* editor, SaveOutcome outcome, const char* line) {
	base::print("%s\n", base::Name(line));
	showStatus(editor, line);
	return outcome;
}

ParticleEditorComponent::SaveOutcome ParticleEditorComponent::save(OpenFile& file, ParticleEditor* editor, const Conflict* answered) {
	const char* name = file.path.str() + strlen(datapath::ROOT);
	if(const char* why = datapath::checkWritable(datapath::ROOT, name)) {
		return report(editor, FAILED, base::String::format("Error: Could not save %s: %s", file.path.str(), why));
	}
	OnDisk disk{ false, base::FileStamp(), false };
	disk.exists = base::FileStamp::read(file.path, disk.stamp);
	disk.gone = file.known && !disk.exists;
	// Deleted or renamed by another program: the edits are all that is left of it, and nothing is lost
	// by making it anew. Overwrite holds for the file the question showed, and for nothing newer.
	Change change = changeOf(file, disk.exists, disk.stamp);
	bool agreed = answered && answered->exists == disk.exists && (!disk.exists || answered->seen == disk.stamp);
	if(change == GONE || agreed) change = SAME;
	if(change == SAME) {
		// Checked again right before the replace: what changes meanwhile is asked about as well.
		// The old file stays whole when the new one cannot be written.
		Change meanwhile = SAME;
		Delegate<bool()> check;
		check.bind([&]() { return (meanwhile = lookAgain(file, disk)) == SAME; });
		base::WriteResult result;
		bool written = writeParticleSystem(file.system, file.path, check, &result);
		int error = errno;
		// What the editor wrote is its own, as the writer saw it before the rename: the path may
		// already hold another program's change, which the next save asks about
		if(!result.path.empty()) {
			file.known = true;
			file.stamp = result.stamp;
		}
		if(written) {
			if(disk.gone) base::print("Warning: %s was gone from disk; it is made anew\n", base::Name(file.path));
			file.unsaved = false;
			forgetCopy(file.path);
			return report(editor, SAVED, base::String::format("Saved %s", file.path.str()));
		}
		if(!result.doubt.empty()) {
			// In place but a crash may undo it: the next save is of this one, not another program's
			// change to ask about. No save to report: the writer has said why, and the window says it too
			showStatus(editor, base::String("Error: ") + result.doubt);
			return DOUBTED;
		}
		if(meanwhile == SAME) return report(editor, FAILED, base::String::format("Error: Could not save %s: %s", file.path.str(), strerror(error)));
		change = meanwhile;
	}
	// Refusing would lose the edits, writing would lose the other file: the person chooses. After an
	// answer the change is a newer one than the question showed.
	const char* reason = answered ? "the file changed again since the question" : change == REPLACED ? "the file was replaced since it was opened" :
		change == CHANGED ? "the file was changed since it was opened" : "another file of that name appeared since it was opened";
	if(!m_overwrite) return report(editor, FAILED, base::String::format("Error: Could not save %s: %s", file.path.str(), reason));
	report(editor, ASKED, base::String::format("Warning: %s: %s; overwrite it?", file.path.str(), reason));
	const char* text = answered ? "%s changed on disk again since the question." : change == APPEARED ? "Another file named %s appeared since it was opened." :
		"%s changed on disk since it was opened.";
	askOverwrite(file, base::String::format(text, file.path.str()), disk.exists, disk.stamp);
	return ASKED;
}

bool ParticleEditorComponent::writeRecoveryCopies() {
	base::Resources* hub = base::Resources::getInstance();
	std::vector<particle::System*> done;
	bool kept = true;
	auto recover = [&](particle::System* system) {
		if(std::find(done.begin(), done.end(), system) != done.end()) return;
		done.push_back(system);
		const OpenFile* file = findFile(system);
		if(!file || file->path.empty()) {
			printf("Error: Unsaved changes to a particle system without a file are lost\n");
			kept = false;
			return;
		}
		// A close that could not keep every edit is asked again: what was copied then, and not edited
		// since, is in its copy already and is not written once more
		base::String text = particleSystemText(system);
		Copied* known = nullptr;
		for(Copied& c: m_copied) if(c.path == file->path) known = &c;
		// Written by the loop, now or before: the watchdog is not to write it again. Kept for it
		// while this write lasts, which may be what does not come round
		auto written = [&] {
			dropRecoveryCopyReady(file->path);
			m_ready.erase(std::remove(m_ready.begin(), m_ready.end(), file->path), m_ready.end());
		};
		if(known && known->text == text) return written();
		base::String copy = writeRecoveryCopy(system, file->path);
		if(copy.empty()) {
			base::print("Error: Could not write a recovery copy of %s: %s; its unsaved changes are lost\n", base::Name(file->path), base::Plain(strerror(errno)));
			kept = false;
			return;
		}
		written();
		base::print("Unsaved changes to %s saved as %s\n", base::Name(file->path), base::Name(copy));
		if(known) known->text = text;
		else m_copied.push_back(Copied{file->path, text});
	};
	for(ParticleEditor* e: m_editors) if(e->isModified()) recover(e->getSystem());
	for(OpenFile& f: m_files) if(f.unsaved && hub && hub->particles.getName(f.system)) recover(f.system);
	fflush(stdout);
	return kept;
}

void ParticleEditorComponent::forgetCopy(const base::String& path) {
	for(size_t i = 0; i < m_copied.size(); ++i) {
		if(m_copied[i].path != path) continue;
		m_copied.erase(m_copied.begin() + i);
		return;
	}
}

void ParticleEditorComponent::saveForRecovery() {
	// The copies hold what the boxes show
	applyTypedText(true);
	writeRecoveryCopies();
	// Nothing is asked while the program ends
	m_recovered = true;
	m_quitAllowed = true;
	if(m_question) m_question->setVisible(false);
	if(m_overwrite) m_overwrite->setVisible(false);
}

ParticleEditor* ParticleEditorComponent::findEditor(const particle::System* system) const {
	for(ParticleEditor* e: m_editors) if(e->getSystem() == system) return e;
	return nullptr;
}

void ParticleEditorComponent::askOverwrite(const OpenFile& file, const char* text, bool exists, const base::FileStamp& seen) {
	for(Conflict& c: m_conflicts) {
		if(c.system != file.system) continue;
		// Asked again: the question shows what the disk holds now, and its answer holds for that
		c.text = text;
		c.exists = exists;
		c.seen = seen;
		if(&c == &m_conflicts.front()) showOverwriteQuestion();
		return;
	}
	m_conflicts.push_back(Conflict{file.system, text, exists, seen});
	if(m_conflicts.size() == 1) showOverwriteQuestion();
}

void ParticleEditorComponent::showOverwriteQuestion() {
	if(!m_overwrite) return;
	if(m_conflicts.empty()) {
		m_overwrite->setVisible(false);
		return;
	}
	base::String text = m_conflicts.front().text + " Overwrite it with the edits? Cancel keeps both as they are.";
	if(gui::Label* label = m_overwrite->getWidget<gui::Label>("overwritetext")) label->setCaption(text);
	m_overwrite->setVisible(true);
	m_overwrite->raise();
	m_overwrite->setFocus();
}

void ParticleEditorComponent::answerOverwrite(bool overwrite) {
	if(m_conflicts.empty()) {
		showOverwriteQuestion();
		return;
	}
	// A copy: asking again may add to the queue
	Conflict asked = m_conflicts.front();
	// Only while the hub still holds the system, as for Save
	base::Resources* hub = base::Resources::getInstance();
	OpenFile* file = hub && hub->particles.getName(asked.system) ? findFile(asked.system) : nullptr;
	ParticleEditor* editor = findEditor(asked.system);
	SaveOutcome outcome = FAILED;
	if(file && overwrite) {
		outcome = save(*file, editor, &asked);
		if(outcome == SAVED && editor) editor->clearModified();
	}
	else if(file) {
		base::String line = base::String::format("Warning: %s not saved; the file on disk is left as it is and the edits stay unsaved", file->path.str());
		base::print("%s\n", base::Name(line));
		showStatus(editor, line);
		// The question on quitting was asked before this answer: no failure, the person's choice
		m_saveThenQuit = false;
		if(m_question && m_question->isVisible()) {
			askBeforeQuitting(base::String::format("%s was left unsaved, as you chose. Save again, discard the changes to %s or cancel?",
				file->path.str(), unsavedFiles().str()));
		}
	}
	// A file changed again is asked about again at once, in the same place: its question stays first
	if(outcome != ASKED && !m_conflicts.empty() && m_conflicts.front().system == asked.system) m_conflicts.erase(m_conflicts.begin());
	showOverwriteQuestion();
	// Save on quitting waited for this answer: all saved ends the program, else the question asks again
	if(m_saveThenQuit && m_conflicts.empty() && m_question && m_question->isVisible()) {
		m_saveThenQuit = false;
		if(!hasUnsavedChanges()) endAfterQuestion();
		else askBeforeQuitting(base::String::format("Could not save %s (the console says why). Save again, discard the changes or cancel?", unsavedFiles().str()));
	}
	keepCopiesReady();
}

void ParticleEditorComponent::saveAll() {
	// Save writes what the boxes show, as the question on quitting does
	applyTypedText();
	base::Resources* hub = base::Resources::getInstance();
	bool any = false;
	for(ParticleEditor* e: m_editors) {
		if(!e->isModified()) continue;
		any = true;
		const char* name = hub ? hub->particles.getName(e->getSystem()) : nullptr;
		OpenFile* file = findFile(e->getSystem());
		if(!name || !file) {
			printf("Error: Particle system not in resourve manager\n");
			showStatus(e, "Error: This particle system has no file to save to");
			continue;
		}
		if(save(*file, e) == SAVED) e->clearModified();
	}
	// Edits whose editor was closed
	for(OpenFile& f: m_files) {
		bool open = false;
		for(ParticleEditor* e: m_editors) open = open || e->getSystem() == f.system;
		// Only while the hub still holds the system
		if(f.unsaved && !open && hub && hub->particles.getName(f.system)) {
			any = true;
			save(f, nullptr);
		}
	}
	// Said, so that an older "Saved" in the windows is not taken for this one
	if(!any) {
		printf("Nothing to save\n");
		for(ParticleEditor* e: m_editors) showStatus(e, "Nothing to save");
	}
	keepCopiesReady();
}

bool ParticleEditorComponent::mouseEvent(const Point& position, int) {
	for(ParticleEditor* e: m_editors) {
		gui::Widget* parent = e->getWindow() ? e->getWindow()->getParent() : nullptr;
		if(parent && parent->getWidgetAt<gui::Textbox>(position)) return true;
	}
	return false;
}

bool ParticleEditorComponent::dropFile(const Point& position, int, const char* path) {
	for(ParticleEditor* e: m_editors) {
		gui::Widget* parent = e->getWindow() ? e->getWindow()->getParent() : nullptr;
		gui::Textbox* box = parent ? parent->getWidgetAt<gui::Textbox>(position) : nullptr;
		if(!box) continue;
		box->setText(path);
		if(box->eventEnter) box->eventEnter(box);
		return true;
	}
	return false;
}

}
