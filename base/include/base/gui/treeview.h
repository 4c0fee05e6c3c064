#pragma once

#include <base/gui/widget.h>
#include <base/gui/any.h>
#include <vector>

namespace gui {

class TreeView;
class Scrollbar;
class Button;

/// A node of a tree view: typed values (column 0 its text) and owned children. Each node keeps
/// the number of rows its subtree shows, so the view finds its rows without walking the tree.
class TreeNode {
	friend class TreeView;
	public:
	/// Null gives a node without values
	explicit TreeNode(const char* text = "");
	~TreeNode();
	TreeNode(const TreeNode&) = delete;
	TreeNode& operator=(const TreeNode&) = delete;

	const Any& getValue(unsigned column) const;
	const char* getText(unsigned column = 0) const;
	void setValue(unsigned column, const Any& value);
	void setValue(unsigned column, const char* text);
	template<class T> void setValue(unsigned column, const T& value) { setValue(column, Any(value)); }
	template<class T> void setValue(const T& value) { setValue(0u, value); }
	template<class T> T getValue(unsigned column, const T& fallback) const { return getValue(column).get<T>(fallback); }
	/// Refills the node's row widget
	void refresh();

	unsigned getChildCount() const { return (unsigned)m_children.size(); }
	TreeNode* getChild(unsigned index) const { return m_children.at(index); }
	TreeNode* getChildAt(unsigned index) const { return m_children[index]; }
	TreeNode* getLastChild() const { return m_children.empty() ? nullptr : m_children.back(); }
	std::vector<TreeNode*>::const_iterator begin() const { return m_children.begin(); }
	std::vector<TreeNode*>::const_iterator end() const { return m_children.end(); }
	TreeNode* getParent() const { return m_parent; }
	TreeView* getTree() const { return m_tree; }
	int getIndex() const;
	int getDepth() const { return m_depth; }
	bool isExpanded() const { return m_expanded; }
	bool isSelected() const { return m_selected; }
	/// Rows of this subtree as shown: its own and, when expanded, its children's
	int getVisibleRows() const { return m_visibleRows; }
	Widget* getRowWidget() const { return m_widget; }

	TreeNode* insertChild(unsigned index, TreeNode* node);
	TreeNode* addChild(TreeNode* node) { return insertChild(getChildCount(), node); }
	TreeNode* addChild(const char* text) { return addChild(new TreeNode(text)); }
	/// Detached, not deleted; null when missing
	TreeNode* removeChild(unsigned index);
	TreeNode* removeChild(TreeNode* node);
	void removeFromParent();
	/// Deletes every child
	void clear();
	void expand(bool expanded = true);
	void collapse() { expand(false); }
	void expandAll();
	void expandParents();
	void select();

	private:
	/// Adds a change of visible rows to each expanded ancestor in turn
	void propagate(int change);
	void setTree(TreeView* tree, int depth);
	void releaseWidgets();
	bool isHiddenRoot() const;
	bool contains(const TreeNode* node) const;

	TreeView* m_tree;
	TreeNode* m_parent;
	bool m_selected;
	bool m_expanded;
	int m_depth;
	int m_visibleRows;
	Widget* m_widget;
	std::vector<Any> m_values;
	std::vector<TreeNode*> m_children;
};

/// Rows of the visible nodes of a tree, indented by depth and joined by lines, with expand parts
/// that toggle nodes and row widgets recycled from a pool of "_item" clones
class TreeView : public Widget {
	WIDGET_TYPE(TreeView, Widget)
	friend class TreeNode;
	public:
	Delegate<void(TreeView*, TreeNode*)> eventSelected;
	Delegate<void(TreeView*, TreeNode*)> eventExpanded;
	Delegate<void(TreeView*, TreeNode*)> eventCollapsed;
	Delegate<void(TreeView*, TreeNode*, int)> eventPressed;
	Delegate<void(TreeView*, TreeNode*, Widget*)> eventItemChanged;
	Delegate<void(TreeNode*, Widget*)> eventCustomItem;

	TreeView(const Rect& rect, Skin* skin);
	~TreeView() override;
	void draw() override;
	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	bool onMouseWheel(int delta) override;
	void copyData(const Widget* source) override;

	TreeNode* getRootNode() const { return m_rootNode; }
	/// The old root is deleted
	void setRootNode(TreeNode* node);
	TreeNode* getSelectedNode() const { return m_selected; }
	TreeNode* clearSelection();
	void expandAll();
	void showRoot(bool show);
	bool isRootShown() const { return !m_hideRoot; }
	void scrollToNode(TreeNode* node);
	/// Node of the visible row under a point of the tree view; null when none
	TreeNode* getNodeAt(const Point& point);
	TreeNode* getNodeForWidget(const Widget* widget) const;
	void bindEvents(Widget* widget);
	void updateNodeWidget(TreeNode* node, Widget* widget);
	void refreshItems();
	void updateRows();
	void markRebuild() { m_rebuild = true; }

	int getRowHeight() const { return m_rowHeight; }
	/// At least one pixel
	void setRowHeight(int height);
	int getIndent() const { return m_indent; }
	void setIndent(int indent) { m_indent = indent; m_rebuild = true; }
	unsigned getLineColour() const { return m_lineColour; }
	void setLineColour(unsigned argb) { m_lineColour = argb | 0xff000000; }
	Scrollbar* getScrollbar() const { return m_scroll; }
	int getScrollValue() const;
	/// Nodes of the rows that meet the view, top to bottom
	unsigned getVisibleRowCount() const { return (unsigned)m_rows.size(); }
	TreeNode* getVisibleNode(unsigned index) const { return index < m_rows.size() ? m_rows[index].node : nullptr; }
	unsigned getPoolSize() const { return (unsigned)m_pool.size(); }

	protected:
	struct Row { TreeNode* node; int line; };
	/// A connecting line whose last child lies below the view: from its parent row's bottom (content y) down
	struct Line { int x, top; };
	struct PoolEntry { Widget* widget; TreeNode* node; };
	int collectRows(TreeNode* node, int y, int top, int bottom);
	void releaseWidget(Widget* widget);
	/// Row index, node and the point relative to the node's indentation; false when no row is there
	bool rowAt(const Point& local, unsigned& row, TreeNode*& node, Point& inRow) const;
	bool onExpandPart(const TreeNode* node, const Point& inRow) const;
	/// Expands or collapses the node and tells the handlers; whether it is now expanded
	bool toggle(TreeNode* node);
	void nodeDeleted(TreeNode* node);
	Point clientOffset() const;
	void onScroll(Scrollbar*, int) { m_rebuild = true; }
	void storeChildValue(Widget* child, const Any& value);
	void onChildPressed(Button* button);
	void onChildToggled(Button* box);
	void onChildSpin(class Spinbox* box, int value);
	void onChildSpinFloat(class SpinboxFloat* box, float value);
	void onChildEnter(class Textbox* box);
	void onChildFocused(Widget* box);
	void onChildBlurred(Widget* box);

	Scrollbar* m_scroll;
	int m_rowHeight;
	int m_indent;
	bool m_hideRoot;
	unsigned m_lineColour;
	uint8_t m_dragMode;
	Widget* m_expand;
	TreeNode* m_rootNode;
	TreeNode* m_selected;
	TreeNode* m_pressedNode;	// the node a press selects, null once it is deleted meanwhile
	std::vector<PoolEntry> m_pool;
	std::vector<Row> m_rows;
	std::vector<Line> m_lines;
	int m_rowOffset;
	bool m_rebuild;
	size_t m_poolSearch;
};

}
