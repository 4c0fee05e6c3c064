#include "datapanel.h"
#include <base/directory.h>
#include <base/gui/root.h>
#include <base/gui/listbox.h>
#include <base/gui/treeview.h>
#include <base/gui/label.h>
#include <cstdio>
#include <cstring>

namespace {
// Folders nest no deeper than this in the panel's tree
const int MAX_DEPTH = 8;
}

DataPanel::DataPanel(gui::Root* root, const char* folder) : m_tree(nullptr), m_files(nullptr), m_path(nullptr) {
	m_folder[0] = 0;
	if(!root) return;
	m_tree = root->getWidget<gui::TreeView>("datatree");
	m_files = root->getWidget<gui::Listbox>("datafiles");
	m_path = root->getWidget<gui::Label>("datapath");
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
	showFolder(folder);
}

void DataPanel::addEntries(gui::TreeNode* node, const char* path, int depth) {
	base::Directory directory(path);
	char child[1024];
	for(const base::Directory::Entry& entry : directory) {
		if(entry.name[0] == '.') continue;
		snprintf(child, sizeof child, "%s/%s", path, entry.name);
		gui::TreeNode* n = node->addChild(entry.name);
		n->setValue(1, child);
		n->setValue(2, entry.directory != 0);
		if(entry.directory && depth < MAX_DEPTH) addEntries(n, child, depth + 1);
	}
}

void DataPanel::showFolder(const char* path) {
	snprintf(m_folder, sizeof m_folder, "%s", path);
	if(!m_files) return;
	m_files->clearItems();
	base::Directory directory(path);
	for(const base::Directory::Entry& entry : directory) {
		if(entry.directory || entry.name[0] == '.') continue;
		m_files->addItem(entry.name);
	}
	if(m_path) m_path->setCaption(path);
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
		if(gui::ListItem* row = m_files->findItem(node->getText(0))) {
			m_files->selectItem(row->getIndex(), false);
			m_files->scrollToItem((unsigned)row->getIndex());
		}
	}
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
