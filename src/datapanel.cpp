/*
 * Keeps a folder tree, a file list, a filter and a path label in step around one current folder,
 * m_folder. The tree is read from disk once, in the constructor, while showFolder() reads its
 * folder again at each call, so the list can show files the tree lacks. Folder picks and filter
 * changes end in showFolder(); a pick in the list changes only the label. Any of the widgets may
 * be missing, so each use is guarded.
 */
#include "datapanel.h"
#include <base/directory.h>
#include <base/gui/root.h>
#include <base/gui/listbox.h>
#include <base/gui/treeview.h>
#include <base/gui/label.h>
#include <base/gui/textbox.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {
// Folders nest no deeper than this in the panel's tree
const int MAX_DEPTH = 8;
}

DataPanel::DataPanel(gui::Root* root, const char* folder) : m_tree(nullptr), m_filter(nullptr), m_files(nullptr), m_path(nullptr), m_listed(false) {
	// Without a root the constructor stops early, and getFolder() must still return a valid, empty
	// string.
	m_folder[0] = 0;
	if(!root) return;
	m_tree = root->getWidget<gui::TreeView>("datatree");
	m_files = root->getWidget<gui::Listbox>("datafiles");
	m_path = root->getWidget<gui::Label>("datapath");
	m_filter = root->getWidget<gui::Combobox>("datafilter");
	if(m_filter) {
		if(gui::Textbox* field = gui::Widget::cast<gui::Textbox>(m_filter->getTextPart())) field->setHint("Filter by name or kind");
		m_filter->eventTextChanged.bind(this, &DataPanel::onFilterTyped);
		m_filter->eventSelected.bind(this, &DataPanel::onFilterChosen);
	}
	if(m_tree) {
		gui::TreeNode* top = new gui::TreeNode(folder);
		top->setValue(1, folder);
		top->setValue(2, true);
		addEntries(top, folder, 0);
		m_tree->setRootNode(top);
		top->expand(true);
		m_tree->eventSelected.bind(this, &DataPanel::onNodeSelected);
	}
	if(m_files) m_files->eventSelected.bind(this, &DataPanel::onFileSelected);
	// Comes last, as it fills the widgets found above.
	showFolder(folder);
}

void DataPanel::addEntries(gui::TreeNode* node, const char* path, int depth) {
	base::Directory directory(path);
	char child[1024];
	for(const base::Directory::Entry& entry : directory) {
		// Hidden names are left out, and with them "." and "..", which would lead the recursion
		// back into the same folders.
		if(entry.name[0] == '.') continue;
		snprintf(child, sizeof child, "%s/%s", path, entry.name);
		gui::TreeNode* n = node->addChild(entry.name);
		n->setValue(1, child);
		n->setValue(2, entry.directory != 0);
		// Calls run from depth 0 to 8; a folder met at depth 8 still gets its node, but no
		// children.
		if(entry.directory && depth < MAX_DEPTH) addEntries(n, child, depth + 1);
	}
}

// Tries the filter at each position of the name: ".def" against "Ships.DEF" fails at the five
// letters and matches from the dot. The casts matter because tolower() is undefined for negative
// chars.
bool DataPanel::matches(const char* name, const char* filter) {
	if(!filter || !filter[0]) return true;
	for(const char* start = name; *start; ++start) {
		const char* a = start;
		const char* b = filter;
		while(*a && *b && tolower((unsigned char)*a) == tolower((unsigned char)*b)) ++a, ++b;
		if(!*b) return true;
	}
	return false;
}

void DataPanel::showFolder(const char* path) {
	// Must be worked out before m_folder is overwritten below.
	const bool moved = strcmp(path, m_folder) != 0 || !m_listed;
	// The filter handlers pass m_folder itself, and snprintf may not copy a buffer onto itself.
	if(path != m_folder) snprintf(m_folder, sizeof m_folder, "%s", path);
	m_listed = true;
	base::Directory directory(m_folder);
	// The filter offers the folder's kinds of file; its text stays as the player left it
	if(m_filter && moved) {
		std::set<std::string> kinds;
		for(const base::Directory::Entry& entry : directory) {
			// Only the last dot counts, so "a.tar.gz" gives ".gz"; a name whose only dot leads it
			// has no kind. The set sorts the kinds and drops duplicates.
			const char* dot = strrchr(entry.name, '.');
			if(!entry.directory && dot && dot != entry.name) kinds.insert(dot);
		}
		m_filter->clearItems();
		for(const std::string& kind : kinds) m_filter->addItem(kind.c_str());
	}
	if(m_files) {
		const char* filter = m_filter ? m_filter->getText() : nullptr;
		m_files->clearItems();
		for(const base::Directory::Entry& entry : directory) {
			if(entry.directory || entry.name[0] == '.' || !matches(entry.name, filter)) continue;
			m_files->addItem(entry.name);
		}
	}
	if(m_path) m_path->setCaption(m_folder);
}

void DataPanel::onFilterTyped(gui::Combobox*, const char*) {
	showFolder(m_folder);
}

// The choice is read back through getText(), so the box must hold it before this event is sent.
void DataPanel::onFilterChosen(gui::Combobox*, gui::ListItem&) {
	showFolder(m_folder);
}

void DataPanel::onNodeSelected(gui::TreeView*, gui::TreeNode* node) {
	if(!node) return;
	const char* path = node->getText(1) ? node->getText(1) : "";
	if(node->getValue<bool>(2, false)) {
		showFolder(path);
		return;
	}
	// A file: its folder's files with it chosen
	gui::TreeNode* parent = node->getParent();
	if(parent && parent->getText(1)) showFolder(parent->getText(1));
	if(m_files) {
		// A file the filter hides has no row: nothing is selected, but the label still gives its
		// path.
		if(gui::ListItem* row = m_files->findItem(node->getText(0))) {
			m_files->selectItem(row->getIndex(), false);
			m_files->scrollToItem((unsigned)row->getIndex());
		}
	}
	// Has to follow showFolder(), which sets the label to the folder.
	if(m_path) m_path->setCaption(path);
}

void DataPanel::onFileSelected(gui::Listbox*, gui::ListItem& row) {
	if(!m_path) return;
	if(!row.isValid()) {
		m_path->setCaption(m_folder);
		return;
	}
	char path[1200];
	snprintf(path, sizeof path, "%s/%s", m_folder, row.getText(0) ? row.getText(0) : "");
	m_path->setCaption(path);
}
