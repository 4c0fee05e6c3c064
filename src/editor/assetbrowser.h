#pragma once

#include "editor/editorcomponent.h"
#include <base/hashmap.h>
#include <base/point.h>
#include <base/string.h>
#include <base/writeresult.h>
#include <vector>

namespace base { class Camera; class CompositorChain; class FrameBuffer; class OrbitCamera; class RenderQueue; class Scene; }
namespace gui { class Button; class Combobox; class Label; class Popup; class Textbox; class Widget; }

namespace editor {

/// Browses the data folder: breadcrumbs, a name filter and a grid of items. A click opens a folder,
/// a double click offers a file to the editor's open handlers, a right click offers open, rename,
/// duplicate and delete, and dragging an item out of the window drops the file into the editor.
/// Files are only written on those actions, and only regular files inside the data folder.
class AssetBrowser : public EditorComponent {
	public:
	AssetBrowser();
	~AssetBrowser() override;

	void initialise() override;
	void update() override;
	bool isVisible() const override;
	void show() override;

	/// Folder whose contents are browsed; "./" when empty
	void setRootPath(const char* path);
	const char* getRootPath() const { return m_root.str(); }
	/// Opens a folder relative to the root; a path leaving the root is refused
	bool setFolder(const char* path);
	const char* getFolder() const { return m_folder.str(); }
	/// Lists the current folder again through the filter
	void refreshItems();
	/// The file kind of a name by its extension: 1 image, 2 shader, 3 model, 4 material, 5 text, 6 sound, -1 other
	int getKind(const char* name) const;
	/// The open-file handler: shows images and models in a preview window
	bool previewFile(const char* path);

	/// Full path of a copy of the name in the folder that names no existing entry; empty, with why
	/// saying so, when every number is taken or the numbered name is too long for the folder
	base::String makeUniqueName(const char* name, const char* folder, const char** why = nullptr) const;
	/// The file actions on an entry of the current folder; each reports what happened and returns success
	bool duplicateFile(const char* name);
	bool deleteFile(const char* name);
	bool renameFile(const char* name, const char* newName);
	/// The same in a folder of the root (empty or ending in "/"), wherever the browser is
	bool deleteFile(const base::String& folder, const char* name);
	bool renameFile(const base::String& folder, const char* name, const char* newName);
	/// A new empty particle file in the current folder; its full path, or empty on failure, and when
	/// it was made but a crash may undo it (the status line says so, as for a duplicate)
	base::String newParticleFile();
	/// Asks before deleting: the confirmation names the file and deletes it on "Delete"
	void askDelete(const char* name);
	/// Starts editing the item's caption in place
	void renameFile(gui::Widget* item);

	/// Null when the name is a valid entry name in the folder (a path; its name limit, or the system's
	/// when null), else why it is refused
	static const char* checkName(const char* name, const char* folder = nullptr);
	/// As checkName, and also refuses what a file may not be renamed to: hidden or blank names
	static const char* checkNewName(const char* name, const char* folder = nullptr);
	/// Null when the folder (relative, each part ending in "/") is valid, else why not
	static const char* checkFolder(const char* folder);
	/// Case-sensitive match with "*" for any run and "?" for any one character
	static bool wildcardMatch(const char* text, const char* pattern);

	gui::Widget* getWindow() const { return m_window; }
	gui::Widget* getItems() const { return m_items; }
	gui::Widget* getBreadcrumbs() const { return m_breadcrumbs; }
	gui::Popup* getContextMenu() const { return m_contextMenu; }
	gui::Popup* getNewMenu() const { return m_newMenu; }
	gui::Widget* getConfirm() const { return m_confirm; }
	/// The item showing that name, or null
	gui::Widget* findItem(const char* name) const;
	/// The file name of an item of the grid, whatever its caption shows; empty for another widget
	const char* itemName(const gui::Widget* item) const;
	/// Last line reported by a file action
	const char* getStatus() const { return m_status.str(); }
	/// The image of the preview window of a path; -1 when none is open
	int getPreviewImage(const char* path) const;
	gui::Widget* getPreviewWindow(const char* path) const;
	base::FrameBuffer* getPreviewBuffer(const char* path) const;

	// Item events, bound to every item of the grid
	void onItemMove(gui::Widget* item, const Point& local, int buttons);
	void onItemRelease(gui::Widget* item, const Point& local, int buttons);

	private:
	struct Preview {
		base::String name;
		gui::Widget* window = nullptr;
		int image = -1;
		base::Scene* scene = nullptr;
		base::OrbitCamera* camera = nullptr;
		base::CompositorChain* chain = nullptr;
		base::FrameBuffer* buffer = nullptr;
		base::RenderQueue* queue = nullptr;
	};

	static void release(Preview& preview);
	/// Prints the line and shows it in the window's status line
	void report(const base::String& line);
	void showStatus(const base::String& line);
	/// A file written but doubted: the window says that a crash may undo it
	void showDoubt(const base::WriteResult& result);
	void layoutItems();
	void onCrumbPressed(gui::Button* crumb);
	void onContextAction(gui::Button* button);
	void onRenameEnter(gui::Textbox* box);
	void onRenameLost(gui::Widget* box);
	void endRename(gui::Textbox* box);
	const char* filterText() const;
	/// Whether the directory, links resolved, lies inside the root
	bool insideRoot(const base::String& directory) const;
	/// Null when the path, in that folder of the root, is a file the actions may change, else why not
	const char* checkActionFile(const base::String& folder, const char* path) const;
	void renderPreview(Preview& preview);
	void placePreview(gui::Widget* window);

	base::String m_root;
	base::String m_folder;
	std::vector<Preview> m_previews;
	base::HashMap<int> m_kinds;
	gui::Widget* m_window;
	gui::Widget* m_breadcrumbs;
	gui::Combobox* m_filters;
	gui::Textbox* m_filterText;
	gui::Widget* m_items;
	gui::Label* m_statusLabel;
	gui::Widget* m_contextItem;
	gui::Widget* m_dragWidget;
	gui::Popup* m_newMenu;
	gui::Popup* m_contextMenu;
	gui::Popup* m_crumbMenu;
	gui::Widget* m_confirm;
	gui::Widget* m_prototype;
	// The file name behind each item of the grid: its caption shows the name escaped where needed
	struct ItemName {
		gui::Widget* item;
		base::String name;
		bool folder;
	};
	std::vector<ItemName> m_itemNames;
	// The heights of the question and its text in the layout; they grow for a warning
	Point m_confirmHeights;
	static constexpr int CONFIRM_WARNING_HEIGHT = 34;
	// A pending action keeps the folder it was asked in
	base::String m_pendingDelete;
	base::String m_pendingFolder;
	base::String m_renameFolder;
	// A double click is two releases at one point of the same item
	Point m_lastClick;
	gui::Widget* m_lastClickItem;
	// Edit boxes whose own event ended them are deleted on the next step, outside their handlers
	std::vector<gui::Widget*> m_retired;
	// After a rename or delete, until the pointer moves: the item the highlight stays on (none for
	// the pane), and where the pointer was
	void keepHighlight(gui::Widget* item);
	void holdHighlight();
	bool m_holdHighlight = false;
	gui::Widget* m_highlightItem = nullptr;
	Point m_highlightAt;
	base::String m_status;
};

}
