#pragma once

#include <base/gui/itemlist.h>

namespace gui {
class Root;
class Listbox;
class Combobox;
class TreeView;
class TreeNode;
class Label;
}

/// The start-up panel over the sea that shows the data folder: its folders and files as a tree,
/// the files of the chosen folder as a list, a filter typed or chosen from the folder's kinds of
/// file, and the chosen file's path
class DataPanel {
	public:
	/// Binds to the widgets "datatree", "datafilter", "datafiles" and "datapath"; does nothing
	/// without them
	DataPanel(gui::Root* root, const char* folder);
	/// The folder whose files the list shows
	const char* getFolder() const { return m_folder; }
	/// Whether a file name passes the filter: it holds the text, ignoring case; "" passes all
	static bool matches(const char* name, const char* filter);

	private:
	/// Nodes for every entry of a folder: column 0 the name, 1 the path, 2 whether it is a folder
	void addEntries(gui::TreeNode* node, const char* path, int depth);
	void showFolder(const char* path);
	void onNodeSelected(gui::TreeView* tree, gui::TreeNode* node);
	void onFileSelected(gui::Listbox* list, gui::ListItem& row);
	void onFilterTyped(gui::Combobox* box, const char* text);
	void onFilterChosen(gui::Combobox* box, gui::ListItem& row);

	gui::TreeView* m_tree;
	gui::Combobox* m_filter;
	gui::Listbox* m_files;
	gui::Label* m_path;
	char m_folder[1024];
	/// A folder has been listed: the filter's kinds are those of m_folder
	bool m_listed;
};
