// The editor's asset browser (AssetBrowser, declared in editor/assetbrowser.h), in this order:
//   construction and initialise   the window, its breadcrumbs, filter and context menu
//   setFolder, onCrumbPressed     which folder is shown, kept inside the data folder
//   refreshItems, layoutItems     the grid of items and the filter (wildcardMatch)
//   onItem*, onContextAction      clicks, drags out of the window and the context menu
//   duplicate, delete, rename     file actions: regular files inside the data folder, never replacing one
//   Previews                      pictures and models shown in windows of their own
#include "editor/assetbrowser.h"
#include "editor/datapath.h"
#include "editor/particleeditorcomponent.h"
#include "editor/sceneeditor.h"
#include <base/print.h>
#include <base/utf8.h>
#include <base/cameracontrol.h>
#include <base/compositorchain.h>
#include <base/directory.h>
#include <base/drawablemesh.h>
#include <base/file.h>
#include <base/folders.h>
#include <base/newfile.h>
#include <base/framebuffer.h>
#include <base/game.h>
#include <base/input.h>
#include <base/material.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/renderqueue.h>
#include <base/resources.h>
#include <base/resourceloaders.h>
#include <base/scene.h>
#include <base/texture.h>
#include <base/gui/label.h>
#include <base/gui/button.h>
#include <base/gui/font.h>
#include <base/gui/skin.h>
#include <base/gui/image.h>
#include <base/gui/listbox.h>
#include <base/gui/popup.h>
#include <base/gui/renderer.h>
#include <base/gui/root.h>
#include <base/gui/scrollbar.h>
#include <base/gui/textbox.h>
#include <base/gui/window.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editor {

namespace {

// Any entry counts, a dangling link too: nothing of that name may be replaced
bool entryExists(const char* path) {
	struct stat s;
	return lstat(path, &s) == 0 || errno != ENOENT;
}

const char* extensionOf(const char* name) {
	const char* dot = strchr(name, '.');
	return dot ? dot + 1 : "";
}

/// Moves a file unless the target exists, in one step where the system allows it
bool renameNoReplace(const char* from, const char* to) {
	if(base::renameWithoutReplacing(from, to) == 0) return true;
	if(errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
	if(entryExists(to)) {
		errno = EEXIST;
		return false;
	}
	return rename(from, to) == 0;
}

}

AssetBrowser::AssetBrowser()
	: m_kinds(8), m_window(nullptr), m_breadcrumbs(nullptr), m_filters(nullptr), m_filterText(nullptr), m_items(nullptr),
	  m_statusLabel(nullptr), m_contextItem(nullptr), m_dragWidget(nullptr), m_newMenu(nullptr), m_contextMenu(nullptr),
	  m_crumbMenu(nullptr), m_confirm(nullptr), m_prototype(nullptr), m_lastClickItem(nullptr) {
	m_root = datapath::ROOT;
	const char* images[] = { "png", "dds" };
	const char* shaders[] = { "glsl", "vert", "frag" };
	const char* texts[] = { "ini", "def", "xml" };
	const char* sounds[] = { "wav", "ogg" };
	for(const char* e : images) m_kinds[e] = 1;
	for(const char* e : shaders) m_kinds[e] = 2;
	m_kinds["qmf"] = 3;
	m_kinds["mat"] = 4;
	for(const char* e : texts) m_kinds[e] = 5;
	for(const char* e : sounds) m_kinds[e] = 6;
	// Particle files open in the particle editor: they get an icon of their own
	m_kinds["pt"] = 7;
}

AssetBrowser::~AssetBrowser() {
	for(gui::Widget* w : m_retired) delete w;
	// The pop-ups may be shown in the editor's root, which is deleted after the tools
	delete m_newMenu;
	delete m_contextMenu;
	delete m_crumbMenu;
	delete m_dragWidget;
	for(Preview& p : m_previews) release(p);
}

void AssetBrowser::release(Preview& p) {
	delete p.chain;
	delete p.camera;
	delete p.buffer;
	delete p.queue;
	// Nodes do not own their drawables
	if(p.scene) {
		if(base::SceneNode* node = p.scene->getRoot()->getChild(0)) node->deleteDrawables(false);
		delete p.scene;
	}
	p = Preview();
}

void AssetBrowser::initialise() {
	m_root = datapath::ROOT;
	m_window = loadLayout("assets.xml");
	if(!m_window) {
		printf("Error: Missing asset browser layout\n");
		return;
	}
	addToggleButton(m_window, "editors", "browser");
	m_breadcrumbs = m_window->findWidget("breadcrumbs");
	m_filters = m_window->getWidget<gui::Combobox>("filters");
	m_filterText = m_window->getWidget<gui::Textbox>("filter");
	m_items = m_window->findWidget("items");
	m_statusLabel = m_window->getWidget<gui::Label>("status");
	gui::Root* gui = getOwner()->getGUI();
	m_prototype = gui->getRootWidget()->findWidget("filepreview");
	m_confirm = gui->getRootWidget()->findWidget("assetconfirm");

	// The combo box offers common patterns; the text box beside it is what the user types
	if(m_filters) {
		m_filters->eventSelected.bind([this](gui::Combobox* box, gui::ListItem&) {
			if(m_filterText) m_filterText->setText(box->getText());
			refreshItems();
		});
		m_filters->eventTextChanged.bind([this](gui::Combobox*, const char*) { refreshItems(); });
	}
	if(m_filterText) m_filterText->eventChanged.bind([this](gui::Textbox*, const char*) { refreshItems(); });
	if(m_items) m_items->eventResized.bind([this](gui::Widget*) { layoutItems(); });

	getOwner()->addFileHandler(this, &AssetBrowser::previewFile);

	if(gui::Button* button = m_window->getWidget<gui::Button>("new")) {
		button->eventPressed.bind([this](gui::Button* b) { if(m_newMenu) m_newMenu->popup(b, 3); });
	}
	Delegate<void(gui::Button*)> action;
	m_newMenu = new gui::Popup(Rect(0, 0, 100, 100), nullptr);
	action.bind([this](gui::Button*) {
		m_newMenu->hide();
		newParticleFile();
	});
	m_newMenu->addItem(gui, "button", nullptr, "Particles", action);
	m_newMenu->setVisible(false);

	m_contextMenu = new gui::Popup(Rect(0, 0, 100, 100), nullptr);
	Delegate<void(gui::Button*)> context;
	context.bind(this, &AssetBrowser::onContextAction);
	m_contextMenu->addItem(gui, "button", "open", "Open", context);
	m_contextMenu->addItem(gui, "button", "rename", "Rename", context);
	m_contextMenu->addItem(gui, "button", "duplicate", "Duplicate", context);
	m_contextMenu->addItem(gui, "button", "delete", "Delete", context);
	m_contextMenu->setVisible(false);

	if(m_confirm) {
		m_confirm->setVisible(false);
		if(gui::Button* yes = m_confirm->getWidget<gui::Button>("confirmyes")) {
			yes->eventPressed.bind([this](gui::Button*) {
				m_confirm->setVisible(false);
				// The file asked about, wherever the browser has gone since
				base::String folder = m_pendingFolder, name = m_pendingDelete;
				m_pendingDelete = "";
				if(name.length()) deleteFile(folder, name);
			});
		}
		if(gui::Button* no = m_confirm->getWidget<gui::Button>("confirmno")) {
			no->eventPressed.bind([this](gui::Button*) {
				m_confirm->setVisible(false);
				m_pendingDelete = "";
			});
		}
		if(gui::Window* w = gui::Widget::cast<gui::Window>(m_confirm)) w->eventClosed.bind([this](gui::Window*) { m_pendingDelete = ""; });
	}
}

void AssetBrowser::update() {
	for(gui::Widget* w : m_retired) delete w;
	m_retired.clear();
	holdHighlight();
}

void AssetBrowser::keepHighlight(gui::Widget* item) {
	gui::Root* gui = m_items ? m_items->getRoot() : nullptr;
	if(!gui) return;
	m_holdHighlight = true;
	m_highlightItem = item;
	m_highlightAt = gui->getMousePosition();
	holdHighlight();
}

void AssetBrowser::holdHighlight() {
	// The grid listed anew under a still pointer puts another file where the pointer is: the highlight
	// stays on the renamed file, or on none after a delete, until the pointer moves or presses
	gui::Root* gui = m_items ? m_items->getRoot() : nullptr;
	if(!m_holdHighlight || !gui) return;
	if(gui->getMousePosition() != m_highlightAt || gui->getMouseButtons()) {
		m_holdHighlight = false;
		return;
	}
	gui::Widget* hover = gui->getHoverWidget();
	bool inGrid = false;
	for(gui::Widget* w = hover; w && !inGrid; w = w->getParent()) inGrid = w == m_items;
	gui::Widget* kept = m_highlightItem ? m_highlightItem : m_items;
	if(inGrid && hover != kept) kept->setHover();
}

bool AssetBrowser::isVisible() const {
	return m_window && m_window->isVisible();
}

void AssetBrowser::show() {
	if(!m_window) return;
	m_window->setVisible(true);
	if(m_folder.empty() && m_items && m_items->getWidgetCount() == 0) setFolder("");
}

void AssetBrowser::report(const base::String& line) {
	// The names in it are the folder's: a control character in one would act on a terminal
	base::print("%s\n", base::Name(line));
	showStatus(line);
}

void AssetBrowser::showStatus(const base::String& line) {
	m_status = line;
	// Names in the line show as they do in the grid
	if(m_statusLabel) m_statusLabel->setCaption(gui::Label::printable(m_statusLabel, line));
}

void AssetBrowser::setRootPath(const char* path) {
	m_root = path && path[0] ? path : "./";
	if(m_root.str()[m_root.length() - 1] != '/') m_root = m_root + "/";
	refreshItems();
}

const char* AssetBrowser::checkName(const char* name, const char* folder) {
	if(!name || !name[0]) return "the name is empty";
	if(strchr(name, '/')) return "names may not contain '/'";
	if(strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return "the name leaves the folder";
	if(strlen(name) > base::nameLimit(folder)) return "the name is too long";
	return nullptr;
}

const char* AssetBrowser::checkNewName(const char* name, const char* folder) {
	if(const char* why = checkName(name, folder)) return why;
	// The listing leaves such names out: the file would vanish from the browser
	if(name[0] == '.') return "names starting with '.' are hidden";
	static const char* SPACE = " \t\r\n\v\f";
	size_t length = strlen(name);
	if(strspn(name, SPACE) == length) return "the name is blank";
	// It would show as another name, perhaps as one beside it
	if(strchr(SPACE, name[0]) || strchr(SPACE, name[length - 1])) return "names may not begin or end with white space";
	return nullptr;
}

const char* AssetBrowser::checkFolder(const char* folder) {
	return folder ? datapath::checkRelative(folder) : nullptr;
}

bool AssetBrowser::insideRoot(const base::String& directory) const {
	return datapath::resolvesInside(m_root, directory);
}

const char* AssetBrowser::checkActionFile(const base::String& folder, const char* path) const {
	if(!insideRoot(m_root + folder)) return "the path leaves the data folder";
	return datapath::checkFile(path);
}

bool AssetBrowser::setFolder(const char* path) {
	if(!path) path = "";
	if(strncmp(path, "./", 2) == 0) path += 2;
	base::String folder = path;
	if(folder.length() && folder.str()[folder.length() - 1] != '/') folder = folder + "/";
	if(const char* why = checkFolder(folder)) {
		report(base::String::format("Error: Cannot open folder '%s': %s", path, why));
		return false;
	}
	m_folder = folder;
	if(m_breadcrumbs) {
		gui::Root* gui = m_breadcrumbs->getRoot();
		m_breadcrumbs->pauseLayout();
		m_breadcrumbs->deleteChildren();
		auto crumb = [this, gui](const char* caption, int length) {
			gui::Button* b = gui ? gui->createWidget<gui::Button>("breadcrumb") : nullptr;
			if(!b) return;
			b->setCaption(gui::Label::printable(b, base::String(caption, length)));
			b->eventPressed.bind(this, &AssetBrowser::onCrumbPressed);
			m_breadcrumbs->add(b);
		};
		crumb("Root", 4);
		for(const char* s = m_folder.str(); *s;) {
			const char* slash = strchr(s, '/');
			int length = slash ? (int)(slash - s) : (int)strlen(s);
			crumb(">", 1);
			crumb(s, length);
			s += length;
			if(*s == '/') ++s;
		}
		m_breadcrumbs->resumeLayout();
	}
	refreshItems();
	return true;
}

void AssetBrowser::onCrumbPressed(gui::Button* crumb) {
	int k = crumb->getIndex();
	if(k <= 0) {
		setFolder("");
		return;
	}
	// The folder that the crumbs up to k (or before the separator k) name
	// (from the folder's own parts: a caption may show a name escaped)
	base::String path;
	int last = k % 2 == 0 ? k : k - 1;
	const char* s = m_folder.str();
	for(int i = 2; i <= last && *s; i += 2) {
		const char* slash = strchr(s, '/');
		int length = slash ? (int)(slash - s + 1) : (int)strlen(s);
		path = path + base::String(s, length);
		s += length;
	}
	if(k % 2 == 0) {
		setFolder(path);
		return;
	}
	// A separator lists the folders it leads to
	gui::Root* gui = crumb->getRoot();
	delete m_crumbMenu;
	gui::Skin* skin = gui->getSkin("panel");
	m_crumbMenu = new gui::Popup(Rect(0, 0, 100, 10), skin ? skin : gui->getSkin("default"));
	base::Directory directory(m_root + path);
	int count = 0;
	for(const base::Directory::Entry& e : directory) {
		if(!e.directory || e.name[0] == '.') continue;
		base::String target = path + e.name + "/";
		Delegate<void(gui::Button*)> open;
		open.bind([this, target](gui::Button*) {
			if(m_crumbMenu) m_crumbMenu->hide();
			setFolder(target);
			if(m_items) m_items->setFocus();
		});
		m_crumbMenu->addItem(gui, "breadcrumb", nullptr, gui::Label::printable(crumb, e.name), open);
		++count;
	}
	if(count) m_crumbMenu->popup(crumb, 3);
}

const char* AssetBrowser::filterText() const {
	if(m_filterText) return m_filterText->getText();
	return m_filters ? m_filters->getText() : nullptr;
}

int AssetBrowser::getKind(const char* name) const {
	return m_kinds.get(extensionOf(name), -1);
}

void AssetBrowser::refreshItems() {
	m_holdHighlight = false;
	m_contextItem = nullptr;
	m_lastClickItem = nullptr;
	m_lastClick = Point(0, 0);
	if(!m_items) return;
	if(m_dragWidget) {
		delete m_dragWidget;
		m_dragWidget = nullptr;
	}
	gui::Root* gui = m_items->getRoot();
	m_items->pauseLayout();
	m_items->deleteChildren();
	m_itemNames.clear();
	const char* filter = filterText();
	base::String pattern = filter && filter[0] ? base::String::format("*%s*", filter) : base::String();
	gui::IconList* icons = gui ? gui->getIconList("assets") : nullptr;
	static const char* kindIcons[] = { "folder", "image", nullptr, "cube", nullptr, "page", "sound", "effect" };
	base::Directory directory(m_root + m_folder);
	for(const base::Directory::Entry& e : directory) {
		if(e.name[0] == '.') continue;
		int kind = e.directory ? 0 : m_kinds.get(e.name + e.extension, -1);
		if(pattern.length() && !wildcardMatch(e.name, pattern)) continue;
		gui::Button* item = gui ? gui->createWidget<gui::Button>("asset") : nullptr;
		if(!item) break;
		// What the font cannot draw is shown escaped, so no two names look alike; the item keeps the name
		gui::Label* text = item->getTemplateWidget<gui::Label>("_text");
		base::String shown = gui::Label::printable(text ? (gui::Widget*)text : item, e.name);
		item->setCaption(shown);
		item->setTip(shown);
		m_itemNames.push_back(ItemName{item, e.name, e.directory != 0});
		// Long names get a smaller face rather than running into their neighbours
		const gui::Font* font = text && text->getSkin() ? text->getSkin()->font : nullptr;
		for(int size = 13; font && size >= 10 && font->getTextSize(shown, size + 1).x > text->getSize().x; --size) text->setFontSize(size);
		if(kind >= 0 && kindIcons[kind] && icons) item->setIcon(icons, kindIcons[kind]);
		if(kind == 0) {
			base::String target = m_folder + e.name + "/";
			item->eventPressed.bind([this, target](gui::Button*) { setFolder(target); });
		}
		item->eventMouseMove.bind(this, &AssetBrowser::onItemMove);
		item->eventMouseUp.bind(this, &AssetBrowser::onItemRelease);
		m_items->add(item);
	}
	m_items->resumeLayout(false);
	layoutItems();
}

// Items in rows as wide as the view allows; the pane scrolls the rest
void AssetBrowser::layoutItems() {
	if(!m_items) return;
	gui::Scrollpane* pane = gui::Widget::cast<gui::Scrollpane>(m_items);
	// Room is kept for the vertical bar, so that rows never need a horizontal one
	gui::Scrollbar* bar = pane ? pane->getVerticalScrollbar() : nullptr;
	int width = pane ? pane->getSize().x - (bar ? bar->getSize().x + 2 : 0) : m_items->getSize().x;
	int x = 0, y = 0, rowHeight = 0;
	const int spacing = 4;
	for(gui::Widget* item : *m_items) {
		Point s = item->getSize();
		if(x > 0 && x + s.x > width) {
			x = 0;
			y += rowHeight + spacing;
			rowHeight = 0;
		}
		item->setPosition(x, y);
		x += s.x + spacing;
		rowHeight = std::max(rowHeight, s.y);
	}
	if(pane) pane->resizeContent(width, y + rowHeight);
}

bool AssetBrowser::wildcardMatch(const char* text, const char* pattern) {
	const char* star = nullptr;
	const char* p = pattern;
	for(const char* t = text;; ++t) {
		if(!*t) {
			while(*p == '*') ++p;
			return *p == 0;
		}
		if(*p == '?' || *p == *t) ++p;
		else if(*p == '*') {
			while(p[1] == '*') ++p;
			star = p;
			// A "?" after the star takes this character as well as a literal does
			if(p[1] == *t || (p[1] == '?' && *t)) p += 2;
		}
		else if(!star) return false;
		else p = star;
	}
}

gui::Widget* AssetBrowser::findItem(const char* name) const {
	if(!m_items || !name) return nullptr;
	for(const ItemName& i : m_itemNames) {
		if(strcmp(i.name, name) == 0) return i.item;
	}
	return nullptr;
}

const char* AssetBrowser::itemName(const gui::Widget* item) const {
	for(const ItemName& i : m_itemNames) {
		if(i.item == item) return i.name;
	}
	return "";
}

void AssetBrowser::onItemMove(gui::Widget* item, const Point&, int buttons) {
	if(buttons != 1) return;
	gui::Root* gui = item->getRoot();
	if(!gui) return;
	if(!m_dragWidget) {
		m_dragWidget = item->clone();
		if(!m_dragWidget) return;
		m_dragWidget->setTangible(0);
		gui->getRootWidget()->add(m_dragWidget);
	}
	m_dragWidget->setPosition(gui->getMousePosition());
	m_lastClick = Point(0, 0);
	m_lastClickItem = nullptr;
}

void AssetBrowser::onItemRelease(gui::Widget* item, const Point& local, int buttons) {
	base::String caption = itemName(item);
	gui::Root* gui = item->getRoot();
	if(m_dragWidget) {
		delete m_dragWidget;
		m_dragWidget = nullptr;
		if(gui) getOwner()->dropFile(gui->getMousePosition(), 0, m_folder + caption);
		return;
	}
	if(buttons == 4) {
		m_contextItem = item;
		if(m_contextMenu && gui) {
			// The file actions are not offered on a folder
			bool folder = false;
			for(const ItemName& i : m_itemNames) folder = folder || (i.item == item && i.folder);
			for(const char* action: { "rename", "duplicate", "delete" }) {
				if(gui::Widget* entry = m_contextMenu->getWidget<gui::Widget>(action)) entry->setEnabled(!folder);
			}
			m_contextMenu->popup(gui, gui->getMousePosition(), nullptr);
		}
		return;
	}
	// Tied to the item: the same point of another item is a first click there
	if(local == m_lastClick && item == m_lastClickItem) {
		m_lastClick = Point(0, 0);
		m_lastClickItem = nullptr;
		getOwner()->openFileAndReport(m_folder + caption, caption);
		return;
	}
	m_lastClick = local;
	m_lastClickItem = item;
}

void AssetBrowser::onContextAction(gui::Button* button) {
	if(m_contextMenu) m_contextMenu->hide();
	gui::Button* item = gui::Widget::cast<gui::Button>(m_contextItem);
	if(!item) return;
	base::String name = itemName(item);
	const char* action = button->getName();
	if(strcmp(action, "open") == 0) getOwner()->openFile(m_folder + name);
	else if(strcmp(action, "rename") == 0) renameFile(item);
	else if(strcmp(action, "duplicate") == 0) duplicateFile(name);
	else if(strcmp(action, "delete") == 0) askDelete(name);
}

base::String AssetBrowser::makeUniqueName(const char* name, const char* folder, const char** why) const {
	if(!folder) folder = "";
	if(why) *why = "no free name";
	int length = (int)strlen(name);
	const char* lastDot = strrchr(name, '.');
	int n = lastDot ? (int)(lastDot - name) : length;
	if(n > 2 && name[n - 2] == '_' && name[n - 1] >= '0' && name[n - 1] <= '9') n -= 2;
	const char* extension = lastDot ? lastDot : "";
	// A name the folder cannot hold is no taken name: it is too long, whatever the number
	size_t limit = base::nameLimit(m_root + folder);
	base::String path = base::String::format("%s%s%s", m_root.str(), folder, name);
	for(int k = 1; entryExists(path); ++k) {
		if(k > 9999) return base::String();
		path = base::String::format("%s%s%.*s_%d%s", m_root.str(), folder, n, name, k, extension);
		if(strlen(path) - strlen(m_root) - strlen(folder) > limit) {
			if(why) *why = "the name is too long";
			return base::String();
		}
	}
	return path;
}

bool AssetBrowser::duplicateFile(const char* name) {
	if(const char* why = checkName(name, m_root + m_folder)) {
		report(base::String::format("Error: Cannot duplicate '%s': %s", name ? name : "", why));
		return false;
	}
	base::String source = m_root + m_folder + name;
	if(const char* why = checkActionFile(m_folder, source)) {
		report(base::String::format("Error: Cannot duplicate %s: %s", source.str(), why));
		refreshItems();
		return false;
	}
	const char* why = nullptr;
	base::String target = makeUniqueName(name, m_folder.str(), &why);
	if(target.empty()) {
		report(base::String::format("Error: Cannot duplicate %s: %s", name, why));
		return false;
	}
	// Copied in pieces, so a large model or texture costs no more memory than a small one, and written
	// as every new file is: whole or not at all, never over a file that appeared meanwhile. The
	// reason is that of the first failure
	base::File in(source, base::File::READ, false);
	base::String failure = in.isOpen() ? base::String() : base::String(in.reason());
	base::WriteResult copy;
	if(failure.empty()) {
		base::NewFile out(target);
		std::vector<char> piece(64 * 1024);
		int64_t left = in.size();
		while(left > 0 && !out.failed()) {
			size_t n = in.read(piece.data(), piece.size());
			if(n == 0) break;
			out.write(piece.data(), n);
			left -= (int64_t)n;
		}
		// A source that ends early, or cannot be read on, is no copy of it
		if(left > 0 && !out.failed()) failure = in.eof() ? "the file shrank while it was copied" : strerror(errno ? errno : EIO);
		else copy = out.create();
	}
	if(failure.empty() && copy.path.empty()) failure = strerror(copy.error);
	if(!failure.empty()) report(base::String::format("Error: Cannot copy %s -> %s: %s", source.str(), target.str(), failure.str()));
	else if(!copy.written) showDoubt(copy);
	else report(base::String::format("Copy %s -> %s", source.str(), target.str()));
	refreshItems();
	return copy.written;
}

void AssetBrowser::showDoubt(const base::WriteResult& result) {
	// The write said so on standard output; the window says it too, as no success
	showStatus(base::String("Error: ") + result.doubt);
}

void AssetBrowser::askDelete(const char* name) {
	if(!m_confirm) {
		report(base::String::format("Error: Cannot ask before deleting %s", name));
		return;
	}
	// What cannot be deleted is refused before the question, not after it
	base::String path = m_root + m_folder + name;
	if(const char* why = checkActionFile(m_folder, path)) {
		report(base::String::format("Error: Cannot delete %s: %s", path.str(), why));
		return;
	}
	m_pendingDelete = name;
	m_pendingFolder = m_folder;
	// Edits of the file in the particle editor are not lost with it, but the question says they exist
	struct stat s;
	ParticleEditorComponent* particles = getOwner() ? getOwner()->getTool<ParticleEditorComponent>() : nullptr;
	bool unsaved = particles && lstat(m_root + m_folder + name, &s) == 0 && particles->fileHasUnsavedEdits(s.st_dev, s.st_ino);
	gui::Label* text = m_confirm->getWidget<gui::Label>("confirmtext");
	if(text) {
		base::String shown = gui::Label::printable(text, base::String::format("%s%s", m_folder.str(), name));
		if(unsaved) text->setCaption(base::String::format("Delete %s?\nIt has unsaved edits in the particle editor.", shown.str()));
		else text->setCaption(base::String::format("Delete %s?", shown.str()));
	}
	// Room for the warning's lines: the heights of the layout, grown for it
	if(text && m_confirmHeights.x == 0) m_confirmHeights = Point(m_confirm->getSize().y, text->getSize().y);
	if(text) {
		int extra = unsaved ? CONFIRM_WARNING_HEIGHT : 0;
		m_confirm->setSize(m_confirm->getSize().x, m_confirmHeights.x + extra);
		text->setSize(text->getSize().x, m_confirmHeights.y + extra);
	}
	m_confirm->setVisible(true);
	m_confirm->raise();
	m_confirm->setFocus();
}

bool AssetBrowser::deleteFile(const char* name) {
	return deleteFile(m_folder, name);
}

bool AssetBrowser::deleteFile(const base::String& folder, const char* name) {
	const char* why = checkFolder(folder);
	if(!why) why = checkName(name, m_root + folder);
	if(why) {
		report(base::String::format("Error: Cannot delete '%s%s': %s", folder.str(), name ? name : "", why));
		return false;
	}
	base::String path = m_root + folder + name;
	bool ok = false;
	struct stat before;
	if(const char* why = checkActionFile(folder, path)) report(base::String::format("Error: Cannot delete %s: %s", path.str(), why));
	else if(lstat(path, &before) != 0 || remove(path) != 0) report(base::String::format("Error: Cannot delete %s: %s", path.str(), strerror(errno)));
	else {
		report(base::String::format("Deleted %s", path.str()));
		ok = true;
	}
	refreshItems();
	if(ok && folder == m_folder) keepHighlight(nullptr);
	// An open particle editor keeps the file's system: its next save makes the file anew
	ParticleEditorComponent* particles = ok && getOwner() ? getOwner()->getTool<ParticleEditorComponent>() : nullptr;
	if(particles) particles->fileDeleted(before.st_dev, before.st_ino);
	return ok;
}

bool AssetBrowser::renameFile(const char* name, const char* newName) {
	return renameFile(m_folder, name, newName);
}

bool AssetBrowser::renameFile(const base::String& folder, const char* name, const char* newName) {
	const char* why = checkFolder(folder);
	if(!why) why = checkName(name, m_root + folder);
	if(!why && (!newName || strcmp(name, newName) != 0)) why = checkNewName(newName, m_root + folder);
	if(why) {
		report(base::String::format("Error: Cannot rename '%s' to '%s': %s", name ? name : "", newName ? newName : "", why));
		return false;
	}
	if(strcmp(name, newName) == 0) return true;
	base::String from = m_root + folder + name;
	base::String to = m_root + folder + newName;
	if(const char* why = checkActionFile(folder, from)) {
		report(base::String::format("Error: Cannot rename %s: %s", from.str(), why));
		return false;
	}
	if(entryExists(to)) {
		report(base::String::format("Error: Cannot rename %s: %s already exists", from.str(), to.str()));
		return false;
	}
	struct stat before;
	bool known = lstat(from, &before) == 0;
	if(!renameNoReplace(from, to)) {
		report(base::String::format("Error: Cannot rename %s -> %s: %s", from.str(), to.str(), strerror(errno)));
		return false;
	}
	report(base::String::format("Rename %s -> %s", from.str(), to.str()));
	refreshItems();
	if(folder == m_folder) keepHighlight(findItem(newName));
	// An open particle editor saves to the new name from now on, not back to the old one
	if(known && getOwner()) {
		if(ParticleEditorComponent* particles = getOwner()->getTool<ParticleEditorComponent>()) {
			particles->fileRenamed(before.st_dev, before.st_ino, to, (folder + newName).str());
		}
	}
	return true;
}

void AssetBrowser::renameFile(gui::Widget* item) {
	gui::Root* gui = item ? item->getRoot() : nullptr;
	gui::Label* label = item ? item->getTemplateWidget<gui::Label>("_text") : nullptr;
	if(!gui || !label) return;
	gui::Textbox* box = gui->createWidget<gui::Textbox>("editbox");
	if(!box) return;
	item->add(box);
	box->setSize(item->getSize().x, box->getSize().y);
	box->setPosition(0, item->getSize().y - box->getSize().y);
	box->setText(itemName(item));
	m_renameFolder = m_folder;
	box->select(0, 999);
	box->setFocus();
	label->setVisible(false);
	box->eventEnter.bind(this, &AssetBrowser::onRenameEnter);
	box->eventLostFocus.bind(this, &AssetBrowser::onRenameLost);
	// Escape leaves the name as it was
	box->eventKey.bind([this](gui::Widget* w, int key, uint16_t, int) {
		if(gui::Textbox* t = key == base::KEY_ESC ? w->cast<gui::Textbox>() : nullptr) endRename(t);
	});
}

void AssetBrowser::endRename(gui::Textbox* box) {
	box->eventLostFocus = Delegate<void(gui::Widget*)>();
	box->eventEnter = Delegate<void(gui::Textbox*)>();
	if(gui::Widget* item = box->getParent()) {
		if(gui::Label* label = item->getTemplateWidget<gui::Label>("_text")) label->setVisible(true);
		item->remove(box);
	}
	m_retired.push_back(box);
}

void AssetBrowser::onRenameEnter(gui::Textbox* box) {
	gui::Widget* item = box->getParent();
	base::String oldName = item ? itemName(item) : "";
	base::String newName = box->getText();
	endRename(box);
	if(oldName.length()) renameFile(m_renameFolder, oldName, newName);
}

void AssetBrowser::onRenameLost(gui::Widget* box) {
	if(gui::Textbox* t = box->cast<gui::Textbox>()) endRename(t);
}

base::String AssetBrowser::newParticleFile() {
	base::String path = insideRoot(m_root + m_folder) ? makeUniqueName("particles.pt", m_folder.str()) : base::String();
	if(path.empty()) {
		report(base::String::format("Error: Cannot create a particle file in %s%s", m_root.str(), m_folder.str()));
		return path;
	}
	static const char text[] = "system = { emitters = [] }";
	base::WriteResult made = base::NewFile::create(path, text, sizeof(text) - 1);
	if(made.path.empty()) report(base::String::format("Error: Cannot create %s: %s", path.str(), strerror(made.error)));
	else if(!made.written) showDoubt(made);
	else report(base::String::format("New file: %s", path.str()));
	refreshItems();
	return made.written ? path : base::String();
}

// ---------------------------------------------------------------------------------------------------
// Previews

int AssetBrowser::getPreviewImage(const char* path) const {
	for(const Preview& p : m_previews) if(strcmp(p.name.str(), path) == 0) return p.image;
	return -1;
}

gui::Widget* AssetBrowser::getPreviewWindow(const char* path) const {
	for(const Preview& p : m_previews) if(strcmp(p.name.str(), path) == 0) return p.window;
	return nullptr;
}

base::FrameBuffer* AssetBrowser::getPreviewBuffer(const char* path) const {
	for(const Preview& p : m_previews) if(strcmp(p.name.str(), path) == 0) return p.buffer;
	return nullptr;
}

void AssetBrowser::renderPreview(Preview& p) {
	if(!p.chain || !p.buffer) return;
	p.scene->update();
	p.chain->execute(p.buffer, p.scene, p.queue);
	p.queue->getState().reset();
	base::FrameBuffer::getScreen()->bind();
}

void AssetBrowser::placePreview(gui::Widget* window) {
	gui::Widget* top = getOwner()->getGUI()->getRootWidget();
	window->setPosition(m_prototype->getPosition());
	top->add(window);
	for(int tries = 0; tries < 64; ++tries) {
		bool taken = false;
		for(gui::Widget* w : *top) {
			if(w != window && w->getPosition() == window->getPosition()) taken = true;
		}
		if(!taken) break;
		window->setPosition(window->getPosition().x + 16, window->getPosition().y + 16);
	}
}

bool AssetBrowser::previewFile(const char* path) {
	if(!path || !strchr(path, '.')) return false;
	for(Preview& p : m_previews) {
		if(strcmp(p.name.str(), path) == 0) {
			p.window->setVisible(true);
			p.window->raise();
			return true;
		}
	}
	gui::Root* gui = getOwner()->getGUI();
	base::Resources* hub = base::Resources::getInstance();
	if(!m_prototype || !gui || !gui->getRenderer() || !hub) return false;
	gui::Renderer* renderer = gui->getRenderer();
	const char* extension = strrchr(path, '.');
	Preview preview;
	preview.name = path;
	gui::Widget* window = nullptr;
	const Point border = m_prototype->getSize() - m_prototype->getClient()->getSize();

	if(strcmp(extension, ".png") == 0 || strcmp(extension, ".dds") == 0) {
		int image = renderer->findImage(path);
		if(image < 0) {
			// A name that failed before is not loaded again, and nothing says why but the answer
			const base::TextureLoader* loader = dynamic_cast<const base::TextureLoader*>(hub->textures.getDefaultLoader());
			const bool failedBefore = loader && loader->getFailure(path);
			base::Texture* texture = hub->textures.get(path);
			if(!texture) {
				// The browser's kind of file: the answer is why it cannot be shown, not that no tool knows it.
				// A load tried now has said why in its own line
				const base::TextureLoader::Failure* failure = loader ? loader->getFailure(path) : nullptr;
				getOwner()->refuseFile(failure ? failure->path.str() : path, failure ? failure->reason.str() : "it cannot be loaded",
					failure && !failedBefore);
				return false;
			}
			image = renderer->createImage(path, texture->getWidth(), texture->getHeight(), texture->getHandle());
		}
		if(image <= 0) return false;
		window = m_prototype->clone();
		gui::Image* view = window ? window->getWidget<gui::Image>(0u) : nullptr;
		if(!view) {
			delete window;
			return false;
		}
		view->setImage(image);
		// Large pictures are shown smaller, whole and in proportion, within the editor
		Point size = renderer->getImageSize(image);
		const Point room = gui->getRootWidget()->getSize() - border - Point(32, 32);
		float scale = std::min(1.f, std::min(room.x / (float)std::max(1, size.x), room.y / (float)std::max(1, size.y)));
		if(scale < 1) size = Point(std::max(1, (int)(size.x * scale)), std::max(1, (int)(size.y * scale)));
		window->setSize(size + border);
		preview.image = image;
	}
	else if(strcmp(extension, ".qmf") == 0) {
		base::Model* model = hub->models.get(path);
		if(!model) {
			getOwner()->refuseFile(path, "it cannot be loaded");
			return false;
		}
		preview.scene = new base::Scene();
		base::SceneNode* node = preview.scene->createNode("mesh");
		base::Material* material = hub->materials.get("object.mat");
		BoundingBox box;
		box.reset();
		for(int i = 0; i < model->getMeshCount(); ++i) {
			base::Mesh* mesh = model->getMesh(i);
			if(!mesh) continue;
			node->attach(new base::DrawableMesh(mesh, material, 0));
			if(!mesh->getBounds().isValid()) mesh->calculateBounds();
			box.addBox(mesh->getBounds());
		}
		if(!box.isValid()) box = BoundingBox(vec3(-1.f), vec3(1.f));
		vec3 size = box.max - box.min;
		float r = std::max(size.x, std::max(size.y, size.z));
		if(r <= 0) r = 1;
		preview.buffer = new base::FrameBuffer(512, 512, base::Texture::RGBA8, base::Texture::D24S8);
		preview.camera = new base::OrbitCamera(90, 1, 0.1f, 100);
		preview.camera->setTarget(box.centre());
		// Far enough out for the whole box to fit the 90 degree view: nearer, the camera can sit inside it
		preview.camera->setOrbit(2.5f, 2.5f, 1.2f * r);
		preview.chain = base::CompositorChain::createDefault();
		preview.chain->setCamera("default", preview.camera);
		preview.queue = new base::RenderQueue();
		renderPreview(preview);
		preview.image = renderer->createImage(path, 512, 512, preview.buffer->getTexture(0).getHandle());
		window = m_prototype->clone();
		gui::Widget* view = window ? window->getWidget(0u) : nullptr;
		gui::Image* image = gui::Widget::cast<gui::Image>(view);
		if(image) image->setImage(preview.image);
		if(view) {
			// Dragging over the picture turns the model, the wheel brings it nearer
			base::OrbitCamera* camera = preview.camera;
			base::String name = preview.name;
			view->eventMouseMove.bind([this, camera, name](gui::Widget*, const Point&, int buttons) {
				if(!buttons) return;
				camera->update(base::CameraBase::ROTATE);
				for(Preview& p : m_previews) if(p.camera == camera) renderPreview(p);
			});
			view->eventMouseWheel.bind([this, camera](gui::Widget*, int delta) {
				if(!delta) return;
				camera->update(base::CameraBase::ZOOM);
				for(Preview& p : m_previews) if(p.camera == camera) renderPreview(p);
			});
		}
	}
	if(!window) {
		release(preview);
		return false;
	}
	window->setName("");
	window->setVisible(true);
	if(gui::Window* w = window->cast<gui::Window>()) {
		// Shown as the grid shows the name: a control character written out, not dropped
		gui::Widget* caption = w->getTemplateWidget<gui::Widget>("_caption");
		w->setCaption(gui::Label::printable(caption ? caption : w, path));
	}
	preview.window = window;
	m_previews.push_back(preview);
	placePreview(window);
	return true;
}

}
