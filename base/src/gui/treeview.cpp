/*
 * Keeps a tree of nodes and shows the part that falls inside a scrolled view, one fixed-height row
 * to a node. Each node caches how many rows its branch takes up, and changes of shape pass the
 * difference up to the ancestors, so the row search can skip whole branches. Changes mostly just
 * set m_rebuild; the next draw or mouse lookup then runs updateRows, which collects the rows and
 * hands them widgets from a reused pool. Without an item template the pool stays empty and text is
 * drawn directly. Edits in row widgets travel back through bound events into node values.
 */
#include <base/gui/treeview.h>
#include <base/gui/button.h>
#include <base/gui/spinbox.h>
#include <base/gui/scrollbar.h>
#include <base/gui/itemlist.h>
#include <base/gui/parse.h>
#include <base/print.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/renderer.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
const int INDENT_LIMIT = 1024;
// One shared empty value, so that getValue can return a reference even for a column the node
// lacks.
const Any& emptyValue() {
	static const Any empty;
	return empty;
}
}

// ---------------------------------------------------------------------------------------------------
// Nodes

TreeNode::TreeNode(const char* text)
	: m_tree(nullptr), m_parent(nullptr), m_selected(false), m_expanded(false), m_depth(0), m_visibleRows(1), m_widget(nullptr) {
	if(text) m_values.push_back(Any(base::String(text)));
}

TreeNode::~TreeNode() {
	if(m_parent) {
		// Deleted while attached: leave the parent first so its counts stay true
		removeFromParent();
	}
	if(m_tree && m_tree->m_selected == this) m_tree->m_selected = nullptr;
	for(TreeNode* child : m_children) {
		// With the parent link cut, the child's destructor skips removeFromParent, which would
		// erase from the list this loop is walking.
		child->m_parent = nullptr;
		delete child;
	}
	m_children.clear();
	if(m_tree) m_tree->nodeDeleted(this);
}

const Any& TreeNode::getValue(unsigned column) const {
	return column < m_values.size() ? m_values[column] : emptyValue();
}

// Null both for a missing column and for a value that is not a String, such as a number stored
// from a spinbox.
const char* TreeNode::getText(unsigned column) const {
	if(column >= m_values.size()) return nullptr;
	const base::String* text = m_values[column].cast<base::String>();
	return text ? text->str() : nullptr;
}

void TreeNode::setValue(unsigned column, const Any& value) {
	if(column < m_values.size() && &m_values[column] == &value) return;
	// The value may refer to another column of this same node, and resize can move the columns, so
	// it is copied before the vector grows.
	Any copy(value);
	if(column >= m_values.size()) m_values.resize(column + 1);
	m_values[column] = std::move(copy);
}

void TreeNode::setValue(unsigned column, const char* text) {
	setValue(column, Any(base::String(text && text[0] ? text : "")));
}

void TreeNode::refresh() {
	if(m_tree && m_widget) m_tree->updateNodeWidget(this, m_widget);
}

int TreeNode::getIndex() const {
	if(!m_parent) return -1;
	auto it = std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this);
	return it == m_parent->m_children.end() ? -1 : (int)(it - m_parent->m_children.begin());
}

// The hidden root has no row of its own, stays expanded and counts just its children's rows, which
// is why several methods treat it apart.
bool TreeNode::isHiddenRoot() const {
	return !m_parent && m_tree && m_tree->m_hideRoot && m_tree->m_rootNode == this;
}

// Walks up from the given node, so a node contains itself; insertChild relies on that to refuse a
// node as its own child.
bool TreeNode::contains(const TreeNode* node) const {
	for(; node; node = node->m_parent) if(node == this) return true;
	return false;
}

// Adds a change in row count to the ancestors. A collapsed ancestor counts 1 whatever happens
// below it, so the walk ends there: if a branch grows by 3 under an expanded parent whose own
// parent is collapsed, just the parent gains 3.
void TreeNode::propagate(int change) {
	for(TreeNode* p = m_parent; p && change; p = p->m_parent) {
		if(!p->m_expanded) break;
		p->m_visibleRows += change;
	}
}

void TreeNode::setTree(TreeView* tree, int depth) {
	m_tree = tree;
	m_depth = depth;
	for(TreeNode* child : m_children) child->setTree(tree, depth + 1);
}

// Needs m_tree still set, since the pool entry is freed through the tree; removeChild therefore
// calls this before setTree(nullptr, 0).
void TreeNode::releaseWidgets() {
	if(m_widget) {
		if(m_tree) m_tree->releaseWidget(m_widget);
		m_widget = nullptr;
	}
	for(TreeNode* child : m_children) child->releaseWidgets();
}

// Takes the node from its present parent, if it has one, and returns it even when the insertion is
// refused, so the result does not tell success. The index counts places after that removal: in a
// parent holding A, B, C, inserting A at 2 gives B, C, A. An index past the end appends.
TreeNode* TreeNode::insertChild(unsigned index, TreeNode* node) {
	if(!node) return nullptr;
	if(node->contains(this)) {
		printf("Error: A tree node cannot go inside itself\n");
		return node;
	}
	if(node->m_parent) node->removeFromParent();
	else if(node->m_tree && node->m_tree->m_rootNode == node) {
		printf("Error: A tree's root node cannot become a child\n");
		return node;
	}
	node->m_parent = this;
	node->m_selected = false;
	node->setTree(m_tree, m_depth + 1);
	index = std::min(index, (unsigned)m_children.size());
	m_children.insert(m_children.begin() + index, node);
	if(m_expanded) {
		// The node brings the rows of its whole open branch, not just one. A collapsed parent adds
		// nothing now; expand sums the children later.
		m_visibleRows += node->m_visibleRows;
		propagate(node->m_visibleRows);
	}
	if(m_tree) m_tree->m_rebuild = true;
	return node;
}

// The child is detached, not deleted: it passes to the caller together with its own children.
TreeNode* TreeNode::removeChild(unsigned index) {
	if(index >= m_children.size()) return nullptr;
	TreeNode* child = m_children[index];
	if(m_expanded) {
		m_visibleRows -= child->m_visibleRows;
		propagate(-child->m_visibleRows);
	}
	if(m_tree && m_tree->m_selected && child->contains(m_tree->m_selected)) m_tree->clearSelection();
	child->releaseWidgets();
	child->setTree(nullptr, 0);
	child->m_parent = nullptr;
	m_children.erase(m_children.begin() + index);
	// A node left without children goes back to collapsed. The hidden root is the exception, since
	// it has no row from which it could be opened again.
	if(m_children.empty() && m_expanded && !isHiddenRoot()) {
		m_expanded = false;
		const int old = m_visibleRows;
		m_visibleRows = 1;
		propagate(1 - old);
	}
	if(m_tree) m_tree->m_rebuild = true;
	return child;
}

TreeNode* TreeNode::removeChild(TreeNode* node) {
	if(!node || node->m_parent != this) return nullptr;
	return removeChild((unsigned)node->getIndex());
}

void TreeNode::removeFromParent() {
	if(m_parent) m_parent->removeChild(this);
}

// Deletes the children, where removeChild hands them back. The hidden root stays expanded with 0
// rows and another node becomes a collapsed single row: one that showed 6 rows passes -5 up to its
// ancestors.
void TreeNode::clear() {
	for(TreeNode* child : m_children) {
		child->m_parent = nullptr;
		delete child;
	}
	m_children.clear();
	const int old = m_visibleRows;
	if(isHiddenRoot()) {
		m_expanded = true;
		m_visibleRows = 0;
	}
	else {
		m_expanded = false;
		m_visibleRows = 1;
	}
	propagate(m_visibleRows - old);
	if(m_tree) {
		m_tree->m_rebuild = true;
		m_tree->clearSelection();
	}
}

// Recounts this node from its children's cached counts and passes the difference up. With children
// counting 1 and 3, opening gives 1 + 1 + 3 = 5 and adds 4 above. Children keep their own expanded
// state while out of sight, so reopening restores the branch as it was. A node without children
// cannot be opened.
void TreeNode::expand(bool expanded) {
	if(isHiddenRoot()) {
		if(m_expanded) return;
		m_expanded = true;
		m_visibleRows = 0;
		for(TreeNode* child : m_children) m_visibleRows += child->m_visibleRows;
		m_tree->m_rebuild = true;
		return;
	}
	const int old = m_visibleRows;
	if(m_children.empty()) {
		if(!m_expanded) return;
		m_expanded = false;
		m_visibleRows = 1;
	}
	else {
		if(expanded == m_expanded) return;
		m_expanded = expanded;
		m_visibleRows = 1;
		if(expanded) {
			for(TreeNode* child : m_children) m_visibleRows += child->m_visibleRows;
		}
		else {
			for(TreeNode* child : m_children) {
				if(child->m_widget) {
					if(m_tree) m_tree->releaseWidget(child->m_widget);
					child->m_widget = nullptr;
				}
			}
		}
	}
	propagate(m_visibleRows - old);
	if(m_tree) m_tree->m_rebuild = true;
}

void TreeNode::expandAll() {
	// Children first, so that each count is summed once
	for(TreeNode* child : m_children) child->expandAll();
	expand(true);
}

void TreeNode::expandParents() {
	for(TreeNode* p = m_parent; p; p = p->m_parent) p->expand(true);
}

// Does not raise eventSelected; onMouseButton does that before calling here. A node without a
// widget needs just the flag, because updateRows copies m_selected to the widget it assigns.
void TreeNode::select() {
	if(!m_tree) return;
	if(TreeNode* previous = m_tree->m_selected) {
		if(previous->m_widget) previous->m_widget->setSelected(false);
		previous->m_selected = false;
	}
	m_tree->m_selected = this;
	if(m_widget) m_widget->setSelected(true);
	m_selected = true;
}

// ---------------------------------------------------------------------------------------------------
// Tree view

TreeView::TreeView(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_scroll(nullptr), m_rowHeight(20), m_indent(20), m_hideRoot(false), m_lineColour(0xff808080), m_dragMode(0),
	  m_expand(nullptr), m_rootNode(nullptr), m_selected(nullptr), m_pressedNode(nullptr), m_rowOffset(0), m_rebuild(true), m_poolSearch(0) {
	setRootNode(new TreeNode("root"));
}

TreeView::~TreeView() {
	TreeNode* root = m_rootNode;
	// Cleared first, so that no dying node passes for the hidden root. The nodes are deleted here,
	// while the pool and the rows still exist, because they report to nodeDeleted on their way
	// out.
	m_rootNode = nullptr;
	delete root;
	m_selected = nullptr;
}

// Drops the tree's references to a dying node. Its widget is hidden and marked free for another
// node. The row list may still hold the pointer, so a rebuild has to come before the rows are read
// again.
void TreeView::nodeDeleted(TreeNode* node) {
	for(PoolEntry& entry : m_pool) {
		if(entry.node == node) {
			entry.node = nullptr;
			entry.widget->setVisible(false);
		}
	}
	for(Row& row : m_rows) if(row.node == node) m_rebuild = true;
	if(m_selected == node) m_selected = nullptr;
	if(m_pressedNode == node) m_pressedNode = nullptr;
}

void TreeView::releaseWidget(Widget* widget) {
	for(PoolEntry& entry : m_pool) {
		if(entry.widget == widget) {
			entry.node = nullptr;
			widget->setVisible(false);
		}
	}
}

// Takes ownership of the node and deletes the old root with its branch. The node may come from
// inside that old branch, so it is detached before the old root goes.
void TreeView::setRootNode(TreeNode* node) {
	if(!node || node == m_rootNode) return;
	if(node->m_parent) node->removeFromParent();
	TreeNode* old = m_rootNode;
	m_rootNode = nullptr;
	delete old;
	m_rootNode = node;
	node->setTree(this, 0);
	node->m_selected = false;
	if(m_hideRoot) {
		// expand returns early on a hidden root that is already expanded, so the flag is cleared
		// to force a recount without the root's own row.
		node->m_expanded = false;
		node->expand(true);
	}
	m_rebuild = true;
}

// Hiding forces the root open, so showing it again brings it back expanded: with children counting
// 2 and 3 the total goes from 5 hidden to 6 shown.
void TreeView::showRoot(bool show) {
	if(m_hideRoot == !show) return;
	m_hideRoot = !show;
	TreeNode* root = m_rootNode;
	// The root's own row counts only while shown
	int rows = root->m_expanded || m_hideRoot ? 0 : 1;
	if(root->m_expanded || m_hideRoot) for(TreeNode* child : root->m_children) rows += child->m_visibleRows;
	if(m_hideRoot) root->m_expanded = true;
	else if(root->m_expanded) rows += 1;
	root->m_visibleRows = rows;
	m_rebuild = true;
}

TreeNode* TreeView::clearSelection() {
	TreeNode* node = m_selected;
	if(!node) return nullptr;
	if(node->m_widget) node->m_widget->setSelected(false);
	node->m_selected = false;
	m_selected = nullptr;
	return node;
}

void TreeView::expandAll() {
	m_rootNode->expandAll();
}

void TreeView::setRowHeight(int height) {
	// At least 1 is enforced because updateRows and rowAt divide by the row height.
	if(height < 1) {
		base::print("Warning: Row height %d of tree '%s' is too small; using 1 pixel\n", height, base::Name(getName()));
		height = 1;
	}
	m_rowHeight = height;
	m_rebuild = true;
}

int TreeView::getScrollValue() const {
	return m_scroll ? m_scroll->getValue() : 0;
}

// For a widget that is its own client, getClientRect gives the position inside the parent, so that
// case needs a plain zero offset.
Point TreeView::clientOffset() const {
	return m_client == this ? Point(0, 0) : getClientRect().position();
}

void TreeView::setSize(int w, int h) {
	Widget::setSize(w, h);
	m_rebuild = true;
}

// Called by clone before initialise, which gets no properties then. Settings are carried over but
// nodes are not: the copy keeps the fresh root its constructor made.
void TreeView::copyData(const Widget* source) {
	const TreeView* tree = source->cast<TreeView>();
	if(!tree) return;
	m_indent = tree->m_indent;
	m_lineColour = tree->m_lineColour;
	showRoot(!tree->m_hideRoot);
}

void TreeView::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_scroll = getTemplateWidget<Scrollbar>("_scroll");
	if(m_scroll) m_scroll->eventChanged.bind(this, &TreeView::onScroll);
	if(m_client != this) {
		m_client->setTangible(2);
		m_client->setSkin(nullptr);
	}
	m_expand = findTemplateWidget("_expand");
	if(m_expand) m_expand->setVisible(false);

	// The row template is looked for among the client's widgets, then this widget's children, then
	// the template parts. With none found, the row height comes from the font and draw writes
	// column 0 as text.
	Widget* item = m_client != this ? m_client->findWidget("_item") : nullptr;
	if(!item) {
		for(Widget* child : *this) {
			if(strcmp(child->getName(), "_item") == 0) item = child;
		}
	}
	if(!item) item = findTemplateWidget("_item");
	if(!item) {
		const Font* font = m_skin ? m_skin->font : nullptr;
		setRowHeight(font ? font->getTextSize("X", (int)m_skin->fontSize).y : 0);
	}
	else {
		item->setVisible(false);
		setRowHeight(item->getSize().y);
		for(PoolEntry& entry : m_pool) {
			entry.widget->setVisible(false);
			// The pool starts afresh, so nodes let go of their old widgets and updateRows can
			// assign new ones.
			if(entry.node && entry.node->m_widget == entry.widget) entry.node->m_widget = nullptr;
		}
		m_pool.clear();
		// With an empty client the template is a part elsewhere, so a hidden copy goes into the
		// client as the first pool widget, and later rows are cloned from it.
		if(m_client->getWidgetCount() == 0) {
			Widget* copy = item->clone();
			copy->setVisible(false);
			add(copy);
			item = copy;
		}
		m_pool.push_back({ item, nullptr });
		bindEvents(item);
	}
	// Indent 20 and a shown root come from the constructor: a clone keeps its source's
	if(const char* v = properties.value("hideroot")) {
		if(atoi(v)) showRoot(false);
	}
	// Rows stand (depth + 1) indents in: a few thousand levels of the widest indent still fit an int
	if(const char* v = properties.value("indent")) m_indent = parseInt(v, m_indent, -INDENT_LIMIT, INDENT_LIMIT);
	if(const char* v = properties.value("lines")) {
		if(v[0] == '#') m_lineColour = (unsigned)strtol(v + 1, nullptr, 16);
	}
	// Lines are drawn opaque: a colour written as #ff0000 carries no alpha digits and would
	// otherwise have an alpha of 0.
	m_lineColour |= 0xff000000;
	m_rebuild = true;
}

// Appends the rows of one branch that meet the view and returns the height walked, in content
// pixels. A branch wholly above the view is skipped by its cached count; 0 means that the branch
// starts below the view, which ends the callers' loops. With 20-pixel rows, scroll 50 and a view
// of 100, rows at 40 to 140 are taken, since 40 + 20 > 50 and 160 > 150.
int TreeView::collectRows(TreeNode* node, int y, int top, int bottom) {
	const int h = node->m_visibleRows * m_rowHeight;
	if(y + h <= top) return h;
	if(bottom < y) return 0;
	if(top < y + m_rowHeight) m_rows.push_back({ node, 0 });
	if(!node->m_expanded || node->m_children.empty()) return m_rowHeight;
	int offset = m_rowHeight, last = 0;
	size_t k = 0;
	for(TreeNode* child : node->m_children) {
		last = offset;
		k = m_rows.size();
		const int add = collectRows(child, y + offset, top, bottom);
		offset += add;
		if(add == 0) break;		// every later child lies below the view too
	}
	// Length of the vertical connector, from the bottom of this row to the middle of the last
	// child's row. Two childless children with 20-pixel rows sit at 20 and 40, so it is 40 - 10 =
	// 30.
	const int length = last - m_rowHeight / 2;
	if(k < m_rows.size() && m_rows[k].node == node->m_children.back()) m_rows[k].line = length;
	else {
		// The last child is not among the rows: the line runs from this row to the bottom of the rows
		m_lines.push_back({ (node->m_depth + 1) * m_indent, y + m_rowHeight });
	}
	// After an early break this is less than the full height, but it already reaches past the
	// view, so the next sibling of this node yields 0 as well.
	return offset;
}

void TreeView::updateRows() {
	const int view = m_client->getSize().y;
	const int content = m_rootNode->m_visibleRows * m_rowHeight;
	if(m_scroll) {
		m_scroll->setRange(0, std::max(0, content - view), 16);
		// The share of the content in view: 100 of 400 pixels gives 0.25, and content that fits
		// gives 1.
		m_scroll->setBlockSize(content > view ? (float)view / content : 1.f);
	}
	const int s = getScrollValue();
	m_rows.clear();
	m_lines.clear();
	for(PoolEntry& entry : m_pool) entry.widget->setVisible(false);

	if(!m_hideRoot) collectRows(m_rootNode, 0, s, s + view);
	else {
		int y = 0;
		for(TreeNode* child : m_rootNode->m_children) {
			const int add = collectRows(child, y, s, s + view);
			if(add == 0) break;
			y += add;
		}
	}
	// The first row may start above the view: scroll 50 with 20-pixel rows puts it at -10.
	m_rowOffset = -(s % m_rowHeight);

	if(!m_pool.empty()) {
		// Rows that already own a widget keep it. Visibility serves as the mark, since the whole
		// pool was hidden above: a widget still hidden after this line is free for another node.
		for(Row& row : m_rows) if(row.node->m_widget) row.node->m_widget->setVisible(true);
		for(PoolEntry& entry : m_pool) {
			if(entry.widget->isVisible()) continue;
			if(entry.node && entry.node->m_widget == entry.widget) entry.node->m_widget = nullptr;
			entry.node = nullptr;
		}
		const int clientWidth = m_client->getAbsoluteRect().width;
		// The hidden root's children have depth 1, and taking off one indent puts them where a
		// shown root would be: (1 + 1) * 20 - 20 = 20.
		const int shift = m_hideRoot ? m_indent : 0;
		for(Row& row : m_rows) {
			TreeNode* node = row.node;
			if(node->m_widget) continue;
			size_t found = m_pool.size();
			for(size_t i = 0; i < m_pool.size(); ++i) {
				// Starts after the entry taken last, so that filling many rows does not rescan the
				// used entries from the front each time.
				const size_t at = (m_poolSearch + i) % m_pool.size();
				if(!m_pool[at].node) {
					found = at;
					break;
				}
			}
			if(found == m_pool.size()) {
				Widget* copy = m_pool.front().widget->clone();
				add(copy);
				bindEvents(copy);
				m_pool.push_back({ copy, nullptr });
			}
			m_poolSearch = found + 1;
			PoolEntry& entry = m_pool[found];
			entry.node = node;
			node->m_widget = entry.widget;
			Widget* w = entry.widget;
			w->setVisible(true);
			w->setSelected(node->m_selected);
			const int x = (node->m_depth + 1) * m_indent - shift;
			// Low nibble 3 means stretched horizontally: such a widget ends at the client's right
			// edge, so deeper nodes get narrower ones.
			if((w->getAnchor() & 0xf) == 3) w->setSize(clientWidth - x, m_rowHeight);
			updateNodeWidget(node, w);
		}
		// Kept widgets are placed again too, since scrolling moves them.
		for(size_t j = 0; j < m_rows.size(); ++j) {
			TreeNode* node = m_rows[j].node;
			node->m_widget->setPosition((node->m_depth + 1) * m_indent - shift, (int)j * m_rowHeight + m_rowOffset);
		}
	}
	m_rebuild = false;
}

// A bound eventCustomItem replaces the default filling. Otherwise a widget without children shows
// column 0, and one with children fills those whose names columnOfName maps to a column.
void TreeView::updateNodeWidget(TreeNode* node, Widget* widget) {
	if(eventCustomItem) {
		eventCustomItem(node, widget);
		return;
	}
	Widget* client = widget->getClient();
	if(client->getWidgetCount() == 0) {
		setWidgetValue(widget, node->getValue(0));
		return;
	}
	for(Widget* child : *client) {
		const int column = columnOfName(child->getName());
		if(column >= 0) setWidgetValue(child, node->getValue((unsigned)column));
	}
}

void TreeView::refreshItems() {
	for(Row& row : m_rows) if(row.node->m_widget) updateNodeWidget(row.node, row.node->m_widget);
}

void TreeView::draw() {
	if(!isVisible()) return;
	drawSkin();
	if(m_rebuild) updateRows();
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(renderer && !m_rows.empty()) {
		const Point c = clientOffset();
		const Point size = m_client->getSize();
		renderer->setTransform(m_transform);
		renderer->pushClip(Rect(c.x, c.y, size.x, size.y));
		const int ox = c.x - (m_hideRoot ? m_indent : 0), oy = c.y + m_rowOffset;
		Rect e(0, 0, 0, 0);
		if(m_expand) e = m_expand->getRect();
		// The connector lines meet at the middle of the expander. One at x 4 and 12 wide gives 10,
		// so with an indent of 20 the horizontal stub runs the remaining 10 pixels to the item.
		const int bx = m_expand ? e.x + e.width / 2 : 3;
		const int by = m_expand ? e.y + e.height / 2 : m_rowHeight / 2;
		for(size_t i = 0; i < m_rows.size(); ++i) {
			const int x = ox + m_rows[i].node->m_depth * m_indent + bx, y = oy + (int)i * m_rowHeight + by;
			renderer->drawRect(Rect(x, y, m_indent - bx, 1), m_lineColour);
			const int length = m_rows[i].line;
			if(length) renderer->drawRect(Rect(x, y - length, 1, length), m_lineColour);
		}
		const int bottom = oy + (int)m_rows.size() * m_rowHeight;
		const int s = getScrollValue();
		for(const Line& line : m_lines) {
			const int top = std::max(c.y, c.y + line.top - s);
			if(bottom > top) renderer->drawRect(Rect(ox + bx + line.x, top, 1, bottom - top), m_lineColour);
		}
		for(size_t i = 0; i < m_rows.size(); ++i) {
			const TreeNode* node = m_rows[i].node;
			const int x = ox + node->m_depth * m_indent, y = oy + (int)i * m_rowHeight;
			if(m_expand && !node->m_children.empty() && m_expand->getSkin()) {
				// State 4 is the skin's selected look, as in Widget::getState; here it marks an
				// expanded node.
				renderer->drawSkin(m_expand->getSkin(), Rect(x + e.x, y + e.y, e.width, e.height), m_expand->getColour(), node->m_expanded ? 4 : 0, nullptr);
			}
			if(m_pool.empty() && m_skin) {
				if(const char* text = node->getText(0)) renderer->drawText(Point(x + m_indent, y), text, 0, m_skin, node->m_selected ? 4 : 0);
			}
		}
		renderer->popClip();
		renderer->setTransform(m_parent ? m_parent->getTransform() : Transform2D());
	}
	drawChildren();
}

// Works on the rows of the last updateRows, so callers rebuild first if needed. inRow.x counts
// from the node's own indent and is negative left of it. With 20-pixel rows and m_rowOffset -10, y
// 25 in the client becomes 35: row 1, 15 pixels down.
bool TreeView::rowAt(const Point& local, unsigned& row, TreeNode*& node, Point& inRow) const {
	const Point c = clientOffset();
	const int y = local.y - c.y - m_rowOffset;
	if(y < 0) return false;
	row = (unsigned)(y / m_rowHeight);
	if(row >= m_rows.size()) return false;
	node = m_rows[row].node;
	inRow = Point(local.x - c.x - node->m_depth * m_indent + (m_hideRoot ? m_indent : 0), y % m_rowHeight);
	return true;
}

bool TreeView::onExpandPart(const TreeNode* node, const Point& inRow) const {
	return m_expand && !node->m_children.empty() && m_expand->getRect().contains(inRow);
}

bool TreeView::toggle(TreeNode* node) {
	node->expand(!node->m_expanded);
	// Read before the handlers, which may delete the node or the tree
	const bool expanded = node->m_expanded;
	if(expanded) {
		if(eventExpanded) eventExpanded(this, node);
	}
	else if(eventCollapsed) eventCollapsed(this, node);
	return expanded;
}

TreeNode* TreeView::getNodeAt(const Point& point) {
	if(m_rebuild) updateRows();
	unsigned row;
	TreeNode* node;
	Point inRow;
	return rowAt(point, row, node, inRow) ? node : nullptr;
}

void TreeView::onMouseButton(const Point& local, int pressed, int released) {
	// The handlers may delete the tree (a panel rebuilt for the chosen node) or the node (the tree
	// filled anew)
	Guard alive(this);
	if(m_rebuild) updateRows();
	m_dragMode = 0;
	unsigned row;
	TreeNode* node = nullptr;
	Point inRow;
	if(rowAt(local, row, node, inRow)) {
		const bool onPart = onExpandPart(node, inRow);
		if(pressed == 1) {
			if(!onPart) {
				if(inRow.x > 0 && !node->m_selected) {
					m_pressedNode = node;
					// The handler runs before select, so it still finds the previous selection in
					// the tree.
					if(eventSelected) eventSelected(this, node);
					if(!alive) return;
					node = m_pressedNode;
					m_pressedNode = nullptr;
					if(node) node->select();
				}
			}
			else {
				const bool expanded = toggle(node);
				if(!alive) return;
				m_dragMode = expanded ? 1 : 2;
			}
		}
		if(node && pressed && eventPressed && !onPart) {
			eventPressed(this, node, pressed);
			if(!alive) return;
		}
	}
	else if(pressed == 1 && m_selected) {
		// A press that hits no row is reported with a null node before the selection is dropped.
		if(eventSelected) eventSelected(this, nullptr);
		if(!alive) return;
		clearSelection();
	}
	Widget::onMouseButton(local, pressed, released);
}

// Dragging across expanders repeats the first action: mode 1 opens collapsed nodes and mode 2
// closes expanded ones. Nodes already in the wanted state are passed over, so moving about on one
// expander does not flip it back and forth.
void TreeView::onMouseMove(const Point&, const Point& current, int) {
	if(m_dragMode == 0) return;
	if(m_rebuild) updateRows();
	unsigned row;
	TreeNode* node;
	Point inRow;
	if(!rowAt(current, row, node, inRow) || !onExpandPart(node, inRow)) return;
	if(node->m_expanded != (m_dragMode == 2)) return;
	toggle(node);
}

bool TreeView::onMouseWheel(int delta) {
	if(!m_scroll) return false;
	m_scroll->setValue(m_scroll->getValue() - delta * m_scroll->getStep());
	m_rebuild = true;
	if(eventMouseWheel) eventMouseWheel(this, delta);
	return true;
}

void TreeView::scrollToNode(TreeNode* node) {
	if(!node || node->m_tree != this) return;
	if(m_rebuild) updateRows();
	for(const Row& row : m_rows) if(row.node == node) return;
	node->expandParents();
	if(m_rebuild) updateRows();
	int r = 0;
	// The node's row number is one for each ancestor plus the rows of the siblings before it at
	// each level. Under a shown root, a node whose one earlier sibling counts 3 rows gets 1 + 3 =
	// 4.
	for(const TreeNode* n = node; n->m_parent; n = n->m_parent) {
		r += 1;
		for(const TreeNode* sibling : n->m_parent->m_children) {
			if(sibling == n) break;
			r += sibling->m_visibleRows;
		}
	}
	if(m_hideRoot) r -= 1;
	if(!m_scroll) return;
	const int top = r * m_rowHeight, v = m_scroll->getValue(), view = m_client->getSize().y;
	if(top >= v && top + m_rowHeight - view <= v) return;
	// Scrolls just far enough: a node below goes to the bottom edge, one above to the top. Row 10
	// at 20 pixels, in a 100-pixel view scrolled to 0, gives 200 + 20 - 100 = 120.
	m_scroll->setValue(top >= v ? top + m_rowHeight - view : top);
	m_rebuild = true;
}

// Climbs raw parents up to the widget directly inside the tree or its client, which is the one the
// pool knows. A pool entry not in use yields null.
TreeNode* TreeView::getNodeForWidget(const Widget* widget) const {
	const Widget* w = widget;
	while(w && w->getParent(true) != this && w->getParent(true) != m_client) w = w->getParent(true);
	if(!w) return nullptr;
	for(const PoolEntry& entry : m_pool) if(entry.widget == w) return entry.node;
	return nullptr;
}

// With eventCustomItem bound the node's value is left alone and the handler of eventItemChanged
// has to store it; that event is raised in either case.
void TreeView::storeChildValue(Widget* child, const Any& value) {
	TreeNode* node = getNodeForWidget(child);
	if(!node) return;
	if(!eventCustomItem) {
		const int column = columnOfName(child->getName());
		if(column >= 0) node->setValue((unsigned)column, value);
	}
	if(eventItemChanged) eventItemChanged(this, node, child);
}

void TreeView::onChildPressed(Button* button) {
	storeChildValue(button, Any(true));
}

void TreeView::onChildToggled(Button* box) {
	storeChildValue(box, Any(box->isSelected()));
}

void TreeView::onChildSpin(Spinbox* box, int value) {
	storeChildValue(box, Any(value));
}

void TreeView::onChildSpinFloat(SpinboxFloat* box, float value) {
	storeChildValue(box, Any(value));
}

void TreeView::onChildEnter(Textbox* box) {
	// Moving the focus to the parent makes the box lose it, and onChildBlurred then stores the
	// text.
	if(Widget* parent = box->getParent()) parent->setFocus();
}

void TreeView::onChildFocused(Widget* box) {
	if(TreeNode* node = getNodeForWidget(box)) node->select();
}

void TreeView::onChildBlurred(Widget* widget) {
	// bindEvents connects this handler to Textbox widgets only, which makes the cast valid.
	Textbox* box = static_cast<Textbox*>(widget);
	const base::String text(box->getText());
	// Collapsed first: a handler of the change may rebuild the rows and this box with them
	box->select(0, 0, false);
	storeChildValue(box, Any(text));
}

// Run for each new pool widget, since Widget::clone itself carries over no event bindings.
void TreeView::bindEvents(Widget* widget) {
	if(Button* button = widget->cast<Button>()) button->eventPressed.bind(this, &TreeView::onChildPressed);
	if(Checkbox* box = widget->cast<Checkbox>()) box->eventChanged.bind(this, &TreeView::onChildToggled);
	if(Spinbox* spin = widget->cast<Spinbox>()) spin->eventChanged.bind(this, &TreeView::onChildSpin);
	if(SpinboxFloat* spin = widget->cast<SpinboxFloat>()) spin->eventChanged.bind(this, &TreeView::onChildSpinFloat);
	if(Textbox* text = widget->cast<Textbox>()) {
		text->eventEnter.bind(this, &TreeView::onChildEnter);
		text->eventGainedFocus.bind(this, &TreeView::onChildFocused);
		text->eventLostFocus.bind(this, &TreeView::onChildBlurred);
	}
	for(Widget* child : *widget->getClient()) bindEvents(child);
	// Only plain widgets are searched for parts; a control is expected to report through its own
	// event, bound above.
	if(widget->getType() == Widget::staticType()) {
		for(int i = 0; i < widget->getTemplateWidgetCount(); ++i) bindEvents(widget->getTemplateWidget((unsigned)i));
	}
}

}
