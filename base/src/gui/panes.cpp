/*
 * Three container widgets arrange their children as pages behind tabs, as a body folded under a
 * header, and as panes divided by draggable sashes. Each looks up its named template parts in
 * initialise and binds their events there. Tabs and sashes are kept as template children and
 * matched to pages and panes by position, so adding and removing must keep both lists in step. In
 * the tabbed pane m_client moves to the current page while m_pages stays on the container. In the
 * split pane the sash positions hold the division, and updateLayout turns them into pane
 * rectangles.
 */
#include <base/gui/panes.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/parse.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gui {

// ---------------------------------------------------------------------------------------------------
// Tabbed pane

TabbedPane::TabbedPane(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_tabTemplate(nullptr), m_strip(nullptr), m_pages(nullptr), m_current(-1), m_fitTabs(true) {
}

// The tab template may itself be a child of the strip; it then takes the first place and the tab
// of page i sits at i + 1, otherwise at i. Conversions between page index and strip index go
// through this offset.
int TabbedPane::tabOffset() const {
	return m_tabTemplate && m_strip && m_tabTemplate->getParent(true) == m_strip ? 1 : 0;
}

int TabbedPane::getPageCount() const {
	if(!m_pages) return 0;
	return (int)m_pages->getChildren().size() - m_pages->getTemplateWidgetCount();
}

// Template parts come before pages in the child list, so with 2 parts page 0 is child 2. An index
// out of range, -1 included, gives null, which lets failed name lookups pass straight through.
Widget* TabbedPane::getPage(int index) const {
	if(index < 0 || index >= getPageCount()) return nullptr;
	return m_pages->getChildren()[(size_t)(m_pages->getTemplateWidgetCount() + index)];
}

int TabbedPane::getPageIndex(const char* name) const {
	if(!name) return -1;
	for(int i = 0, n = getPageCount(); i < n; ++i) {
		if(strcmp(getPage(i)->getName(), name) == 0) return i;
	}
	return -1;
}

Widget* TabbedPane::getPage(const char* name) const {
	return getPage(getPageIndex(name));
}

const char* TabbedPane::getPageName(int index) const {
	Widget* page = getPage(index);
	return page ? page->getName() : nullptr;
}

// A page can be without a tab, for instance when there is no strip, so callers test the result for
// null.
Button* TabbedPane::getTab(int index) const {
	if(!m_strip || index < 0) return nullptr;
	const int i = index + tabOffset();
	if(i >= m_strip->getTemplateWidgetCount()) return nullptr;
	return Widget::cast<Button>(m_strip->getTemplateWidget((unsigned)i));
}

void TabbedPane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_strip = findTemplateWidget("_tabstrip");
	m_tabTemplate = getTemplateWidget<Button>("_tab");
	if(m_tabTemplate) m_tabTemplate->setVisible(false);
	Widget* client = findTemplateWidget("_client");
	// Without a "_client" part the pages are direct children of this widget, which is why addPage
	// and removePage treat m_pages == this separately.
	m_pages = client ? client : this;
	m_client = m_pages;
	if(m_strip) {
		for(int i = 0; i < m_strip->getTemplateWidgetCount(); ++i) {
			if(Button* tab = Widget::cast<Button>(m_strip->getTemplateWidget((unsigned)i))) tab->eventPressed.bind(this, &TabbedPane::onTabPressed);
		}
	}
	// Pages that arrived before the parts were known get their tabs now
	if(m_tabTemplate && m_strip) {
		while(m_strip->getTemplateWidgetCount() - tabOffset() < getPageCount()) {
			const int i = m_strip->getTemplateWidgetCount() - tabOffset();
			makeTab(getPageName(i), false);
		}
	}

	int select = m_current < 0 ? 0 : m_current;
	if(const char* v = properties.value("tab")) {
		// The value is tried as a page name first and read as a number only when no page has it,
		// so a page named "2" wins over index 2.
		select = getPageIndex(v);
		if(select < 0) select = atoi(v);
	}
	// Shows exactly the chosen page
	const int count = getPageCount();
	// With 3 pages a request for 7 becomes 2. With none the choice is 0, so the first page added
	// later becomes the current one.
	if(select >= count) select = count > 0 ? count - 1 : 0;
	m_current = select;
	for(int i = 0; i < count; ++i) {
		getPage(i)->setVisible(i == m_current);
		if(Button* tab = getTab(i)) tab->setSelected(i == m_current);
	}
	if(Widget* page = getPage(m_current)) m_client = page;
	layoutTabs();
}

void TabbedPane::add(Widget* child, unsigned index) {
	// Template parts are not pages, and until m_pages is set there is no container to put a page
	// in, so these take the base path and get no tab here.
	if(!m_pages || !child || child->isTemplateWidget()) {
		Widget::add(child, index);
		return;
	}
	// A plain add counts the client's children, which are the current page's: it means append
	const bool append = index >= (unsigned)getPageCount() || index == (unsigned)m_client->getWidgetCount();
	addPage(child->getName(), child, append ? -1 : (int)index);
}

Button* TabbedPane::makeTab(const char* name, bool selected) {
	Widget* copy = m_tabTemplate->clone("Button");
	Button* tab = Widget::cast<Button>(copy);
	// A clone that is not a Button is of no use as a tab and is deleted here, so callers have to
	// cope with null.
	if(!tab) {
		delete copy;
		return nullptr;
	}
	tab->setCaption(name && name[0] ? name : nullptr);
	tab->eventPressed.bind(this, &TabbedPane::onTabPressed);
	// The template was hidden in initialise, so its copy is shown explicitly; layoutTabs would
	// skip a hidden tab.
	tab->setVisible(true);
	tab->setSelected(selected);
	if(m_fitTabs) {
		const Skin* skin = tab->getSkin();
		if(skin && skin->font) {
			// The width is that of the text plus 6 pixels, so a 40 pixel caption gives a 46 pixel
			// tab. An unnamed page is measured as "X" to keep its tab wide enough to press.
			const int width = skin->font->getTextSize(name && name[0] ? name : "X", (int)skin->fontSize).x + 6;
			tab->setSize(width, tab->getSize().y);
		}
	}
	return tab;
}

// A null page is replaced by a new plain widget, and a negative or too large index means append.
Widget* TabbedPane::addPage(const char* name, Widget* page, int index) {
	if(!m_pages) initialise(m_root, PropertyMap());
	const int count = getPageCount();
	if(index < 0 || index > count) index = count;
	if(!page) page = new Widget(Rect(0, 0, 100, 100), m_skin);
	// Straight into the page container, whatever the client currently is
	Widget* client = m_client;
	m_client = m_pages;
	// The base method is named explicitly when the pages live in this widget: the overridden add
	// would lead back to addPage without end.
	if(m_pages == this) Widget::add(page, (unsigned)index);
	else m_pages->add(page, (unsigned)index);
	m_client = client;
	// The container did not take the page, so it gets no tab and the current index stays as it
	// was.
	if(page->getParent(true) != m_pages) return page;

	page->setPosition(0, 0);
	page->setSize(m_pages->getSize());
	page->setAnchor(0x33);
	// This compares pointers, not text: add passes the page's own name string, which needs no
	// renaming.
	if(name && name != page->getName()) page->setName(name);
	// Inserted before the current page, which keeps its place
	if(index <= m_current && count > 0) ++m_current;
	// If page 1 is current and a page goes in at 0, m_current is now 2, so the new page starts
	// hidden and the same page stays in view. The first page, with m_current at 0, is shown.
	page->setVisible(index == m_current);
	if(index == m_current) m_client = page;
	if(m_tabTemplate && m_strip) {
		if(Button* tab = makeTab(name, index == m_current)) m_strip->add(tab, (unsigned)(index + tabOffset()));
	}
	layoutTabs();
	return page;
}

// Packs the visible tabs side by side from the template's x position. It has to run again whenever
// tabs are added or removed.
void TabbedPane::layoutTabs() {
	if(!m_strip || !m_tabTemplate) return;
	int x = m_tabTemplate->getPosition().x;
	for(int i = 0; i < m_strip->getTemplateWidgetCount(); ++i) {
		Widget* tab = m_strip->getTemplateWidget((unsigned)i);
		if(!tab->isVisible() || !tab->isType(Button::staticType())) continue;
		tab->setPosition(x, tab->getPosition().y);
		x += tab->getSize().x;
	}
}

// The button may lie deeper than the strip's direct children, so the search climbs to the child
// directly under the strip, whose index identifies the page.
void TabbedPane::onTabPressed(Button* button) {
	if(!m_strip) return;
	Widget* w = button;
	while(w && w->getParent(true) != m_strip) w = w->getParent(true);
	if(!w) return;
	selectPage(w->getTemplateIndex() - tabOffset());
}

// Choosing the current page again, or an index out of range, changes nothing and raises no event.
// Otherwise m_current and m_client are updated before the event, so a handler already sees the new
// page.
void TabbedPane::selectPage(int index) {
	if(index == m_current || index < 0 || index >= getPageCount()) return;
	if(Widget* old = getPage(m_current)) old->setVisible(false);
	if(Button* tab = getTab(m_current)) tab->setSelected(false);
	Widget* page = getPage(index);
	page->setVisible(true);
	if(Button* tab = getTab(index)) tab->setSelected(true);
	m_current = index;
	m_client = page;
	if(eventTabChanged) eventTabChanged(this);
}

void TabbedPane::selectPage(const char* name) {
	selectPage(getPageIndex(name));
}

// With destroy false the page is only detached, and the caller is left to deal with it.
void TabbedPane::removePage(int index, bool destroy) {
	Widget* page = getPage(index);
	if(!page) return;
	Widget* client = m_client;
	m_client = m_pages;
	if(m_pages == this) Widget::remove(page);
	else m_pages->remove(page);
	// If the removed page was the client, the container takes its place; otherwise m_client would
	// point at a deleted widget when destroy is set.
	m_client = client == page ? m_pages : client;
	if(destroy) delete page;
	// The strip has not changed yet, so index still finds the removed page's tab.
	if(Button* tab = getTab(index)) {
		m_strip->remove(tab);
		delete tab;
	}
	// The removed page never stays current: its successor (or the new last page) takes over
	if(index < m_current) --m_current;
	else if(index == m_current) {
		m_current = -1;
		const int count = getPageCount();
		if(count > 0) {
			// With three pages, removing current page 1 gives min(1, 1) = 1, the former page 2;
			// removing current page 2 gives min(2, 1) = 1, the page before it. When no page is
			// left m_current stays -1 and the event is still raised.
			const int next = std::min(index, count - 1);
			getPage(next)->setVisible(true);
			if(Button* tab = getTab(next)) tab->setSelected(true);
			m_current = next;
			m_client = getPage(next);
		}
		if(eventTabChanged) eventTabChanged(this);
	}
	layoutTabs();
}

void TabbedPane::removePage(const char* name, bool destroy) {
	removePage(getPageIndex(name), destroy);
}

// ---------------------------------------------------------------------------------------------------
// Collapsible pane

CollapsePane::CollapsePane(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_header(nullptr), m_check(nullptr), m_collapsed(false), m_moveable(false), m_grab(-1, 0), m_savedAnchor(0) {
}

void CollapsePane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_header = getTemplateWidget<Button>("_header");
	if(m_header) m_header->eventPressed.bind(this, &CollapsePane::onHeaderPressed);
	m_check = getTemplateWidget<Checkbox>("_check");
	if(m_check) m_check->eventChanged.bind(this, &CollapsePane::onCheckChanged);
	if(const char* v = properties.value("caption")) setCaption(v);
	// A clone re-binds the handlers its flag stands for
	if(m_moveable) {
		// setMoveable returns early when the flag does not change, so the flag is cleared first;
		// otherwise a copied flag would leave the header without its drag handlers.
		m_moveable = false;
		setMoveable(true);
	}
	if(const char* v = properties.value("moveable")) setMoveable(atoi(v) != 0);
	bool collapsed = m_collapsed;
	if(const char* v = properties.value("collapsed")) collapsed = atoi(v) != 0;
	// setExpanded(true) reads the saved anchor, so an open pane must record it before that call. A
	// pane already marked collapsed keeps the one it has.
	if(!m_collapsed) m_savedAnchor = (uint8_t)getAnchor();
	setExpanded(!collapsed);
}

void CollapsePane::setExpanded(bool expand) {
	m_collapsed = !expand;
	// Without a separate client there is nothing to fold, so only the flag is kept.
	if(m_client == this) return;
	Widget* client = m_client;
	client->pauseLayout();
	if(expand) {
		// The client is unanchored while the pane changes size, so that its own size survives and
		// can be measured.
		client->setAnchor((uint8_t)0);
		Point size(client->getPosition().x + client->getSize().x, client->getPosition().y + client->getSize().y);
		// The low four bits of an anchor cover the horizontal axis and the high four the vertical;
		// 3 means stretched. A stretched axis keeps the pane's present extent, the other ends at
		// the client's far edge: a client at y 20 with height 80 gives a pane 100 high.
		if((m_savedAnchor & 0xf) == 3) size.x = m_rect.width;
		if((m_savedAnchor >> 4) == 3) size.y = m_rect.height;
		setSize(size);
		client->setAnchor((uint8_t)0x33);
		if(m_savedAnchor) setAnchor(m_savedAnchor);
	}
	else if(m_header) {
		client->setAnchor((uint8_t)0);
		m_savedAnchor = (uint8_t)getAnchor();
		// A pane stretched both ways gives up the vertical stretch while folded, or its height
		// would follow the parent instead of the header.
		if(m_savedAnchor == 0x33) setAnchor((uint8_t)0x03);
		const uint8_t anchor = (uint8_t)getAnchor();
		Point size = getSize();
		uint8_t clientAnchor = 0;
		// On a stretched axis the pane keeps its extent and the hidden client goes on following
		// it; on the other the pane shrinks to the header's far edge. From 0x33, now 0x03, the
		// width stays, the height becomes the header's bottom, and the client is anchored with
		// 0x03.
		if((anchor & 0xf) == 3) clientAnchor |= 0x03;
		else size.x = m_header->getPosition().x + m_header->getSize().x;
		if((anchor >> 4) == 3) clientAnchor |= 0x30;
		else size.y = m_header->getPosition().y + m_header->getSize().y;
		setSize(size);
		client->setAnchor(clientAnchor);
	}
	client->setVisible(expand);
	client->resumeLayout(true);
	if(Widget* state = findTemplateWidget("_state")) state->setSelected(expand);
	// The pane's size has changed, so the parent gets to arrange its children again.
	if(Widget* parent = getParent()) parent->updateLayout();
}

void CollapsePane::updateAutosize() {
	// Fitting to content would undo the header-only size of a folded pane.
	if(m_collapsed) return;
	const Point before = getSize();
	Widget::updateAutosize();
	Widget* parent = getParent();
	if(getSize() != before && parent) parent->updateLayout();
}

void CollapsePane::setCaption(const char* caption) {
	if(m_header) m_header->setCaption(caption);
}

const char* CollapsePane::getCaption() const {
	return m_header ? m_header->getCaption() : "";
}

void CollapsePane::setChecked(bool checked) {
	if(m_check) m_check->setChecked(checked);
}

bool CollapsePane::isChecked() const {
	return m_check && m_check->isChecked();
}

void CollapsePane::onCheckChanged(Button* box) {
	if(eventChecked) eventChecked(this, box->isSelected());
}

void CollapsePane::setMoveable(bool moveable) {
	if(moveable == m_moveable) return;
	m_moveable = moveable;
	if(!m_header) return;
	if(moveable) {
		m_header->eventMouseDown.bind(this, &CollapsePane::onHeaderPress);
		m_header->eventMouseMove.bind(this, &CollapsePane::onHeaderDrag);
	}
	else {
		m_header->eventMouseDown.release();
		m_header->eventMouseMove.release();
	}
}

void CollapsePane::onHeaderPress(Widget*, const Point& p, int button) {
	if(button == 1) m_grab = p;
}

void CollapsePane::onHeaderDrag(Widget*, const Point& p, int buttons) {
	// The pane moves only vertically, with x set to 0. At y 40, grabbed at 5 with the pointer now
	// at 12, it goes to 47. A negative m_grab.x means no drag is under way.
	if(buttons == 1 && m_grab.x >= 0) setPosition(0, m_rect.y + p.y - m_grab.y);
	else m_grab.x = -1;
}

// Copies only the state; initialise on the copy then binds the handlers and applies the folding.
void CollapsePane::copyData(const Widget* source) {
	if(const CollapsePane* pane = source->cast<CollapsePane>()) {
		m_savedAnchor = pane->m_savedAnchor;
		m_collapsed = pane->m_collapsed;
		m_moveable = pane->m_moveable;
	}
}

// ---------------------------------------------------------------------------------------------------
// Split pane

SplitPane::SplitPane(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_orientation(1), m_dragStart(-100), m_dragSash(0), m_minimum(0), m_resizeMode(PROPORTIONAL), m_sash(nullptr) {
}

// Collects the visible sashes in child order, which matches the order of the panes: sash i lies
// between panes i and i + 1. A hidden template sash is left out.
std::vector<Widget*> SplitPane::getSashes() const {
	std::vector<Widget*> sashes;
	for(int i = 0; i < m_templateCount && i < (int)m_children.size(); ++i) {
		Widget* part = m_children[(size_t)i];
		if(part->isVisible() && strcmp(part->getName(), "_sash") == 0) sashes.push_back(part);
	}
	return sashes;
}

int SplitPane::thickness() const {
	return m_sash ? extent(m_sash) : 0;
}

void SplitPane::setOrientation(int axis) {
	m_orientation = axis ? 1 : 0;
	updateLayout();
}

void SplitPane::moveSash(Widget* sash, int position) {
	if(m_orientation) sash->setPosition(sash->getPosition().x, position);
	else sash->setPosition(position, sash->getPosition().y);
}

void SplitPane::bindSash(Widget* sash) {
	sash->eventMouseDown.bind(this, &SplitPane::onSashPress);
	sash->eventMouseMove.bind(this, &SplitPane::onSashDrag);
}

void SplitPane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_client = this;
	if(const char* v = properties.value("min")) m_minimum = parseInt(v, 0, -PIXEL_LIMIT, PIXEL_LIMIT);
	if(const char* v = properties.value("resize")) m_resizeMode = strcmp(v, "first") == 0 ? FIRST : strcmp(v, "last") == 0 ? LAST : PROPORTIONAL;
	if(const char* v = properties.value("orientation")) {
		if(strcmp(v, "horizontal") == 0) m_orientation = 0;
	}
	m_sash = findTemplateWidget("_sash");
	if(!m_sash) {
		// Made here, it is still a part: parts never count as panes
		m_sash = new Widget(Rect(0, 0, 1, 1), m_skin);
		m_sash->setName("_sash");
		m_sash->setTemplateWidget();
		Widget::add(m_sash, 0u);
	}
	for(int i = 0; i < m_templateCount; ++i) {
		Widget* part = m_children[(size_t)i];
		if(strcmp(part->getName(), "_sash") == 0) bindSash(part);
	}
	const int panes = getWidgetCount();
	// Fewer than two panes need no divider, and hiding the template takes it out of getSashes.
	m_sash->setVisible(panes >= 2);
	// Panes that arrived before the parts were known: one sash after each but the last
	while((int)getSashes().size() < panes - 1) {
		Widget* sash = m_sash->clone();
		if(!sash) break;
		sash->setVisible(true);
		bindSash(sash);
		Widget::add(sash, 0u);
	}
	std::vector<Widget*> sashes = getSashes();
	for(size_t i = 0; i < sashes.size(); ++i) {
		Widget* pane = getWidget((unsigned)i);
		// The clones are interchangeable, so their insertion order does not matter: sash i is
		// simply put at the far edge of pane i.
		moveSash(sashes[i], along(pane) + extent(pane));
	}
	clampSashes();
	updateLayout();
}

void SplitPane::add(Widget* child, unsigned index) {
	Widget::add(child, index);
	// Before initialise there is no sash to copy, and template parts or a child the base did not
	// accept are not panes.
	if(!m_sash || !child || child->isTemplateWidget() || child->getParent(true) != this) return;
	// The new sash goes last, at the far edge of the pane before the new one, so panes keep
	// their sizes and sashes stay in the panes' order
	const int panes = getWidgetCount();
	if(panes >= 2 && (int)getSashes().size() < panes - 1) {
		Widget* sash = m_sash;
		// A hidden template serves as the first sash; only when it is already in use is a clone
		// made.
		if(m_sash->isVisible()) {
			sash = m_sash->clone();
			if(!sash) return;
			bindSash(sash);
			Widget::add(sash, (unsigned)m_templateCount);
		}
		sash->setVisible(true);
		Widget* before = getWidget((unsigned)(panes - 2));
		moveSash(sash, along(before) + extent(before));
	}
	clampSashes();
	updateLayout();
}

// The pane is detached but not deleted, while a sash clone that goes with it is deleted here.
bool SplitPane::remove(Widget* child) {
	if(!child || child->getParent(true) != this) return false;
	if(child->isTemplateWidget()) return Widget::remove(child);
	const int index = child->getIndex();
	std::vector<Widget*> sashes = getSashes();
	// The sash before the pane goes with it; the first pane takes the one after it
	const int s = index > 0 ? index - 1 : 0;
	if(s < (int)sashes.size()) {
		Widget* sash = sashes[(size_t)s];
		if(sash == m_sash) {
			// The template stays as long as clones remain: one of them goes in its place
			Widget* other = sashes.size() > 1 ? sashes[(size_t)(s + 1 < (int)sashes.size() ? s + 1 : s - 1)] : nullptr;
			if(other) {
				// With the template at 30 and a clone at 60, removing the first pane moves the
				// template to 60 and deletes the clone, leaving the division the clone marked.
				moveSash(m_sash, along(other));
				Widget::remove(other);
				delete other;
			}
			else m_sash->setVisible(false);
		}
		else {
			Widget::remove(sash);
			delete sash;
		}
	}
	const bool removed = Widget::remove(child);
	clampSashes();
	updateLayout();
	return removed;
}

// Puts the sashes in ascending order without overlap and inside the pane. The minimum pane size is
// not applied here, only while dragging.
void SplitPane::clampSashes() {
	std::vector<Widget*> sashes = getSashes();
	const int d = thickness(), n = getWidgetCount();
	const int total = m_orientation ? m_rect.height : m_rect.width;
	int previous = 0;
	for(size_t i = 0; i < sashes.size(); ++i) {
		int p = std::max(along(sashes[i]), previous);
		// Room is left for this sash and those after it: with 3 panes, thickness 4 and a total of
		// 100, the first sash stops at 92 and the second at 96.
		p = std::min(p, total - (n - 1 - (int)i) * d);
		moveSash(sashes[i], p);
		previous = p + d;
	}
}

void SplitPane::updateLayout() {
	const int n = getWidgetCount();
	if(n < 2) return;
	std::vector<Widget*> sashes = getSashes();
	const int d = thickness();
	const int total = m_orientation ? m_rect.height : m_rect.width;
	const int across = m_orientation ? m_rect.width : m_rect.height;
	for(int i = 0; i < n; ++i) {
		Widget* pane = getWidget((unsigned)i);
		// A pane runs from the end of the sash before it to the start of the sash after it. With a
		// total of 100, thickness 4 and sashes at 30 and 60, the panes cover 0 to 30, 34 to 60 and
		// 64 to 100.
		const int start = i == 0 ? 0 : i - 1 < (int)sashes.size() ? along(sashes[(size_t)(i - 1)]) + d : total;
		const int end = i < (int)sashes.size() ? along(sashes[(size_t)i]) : total;
		const int size = std::max(0, end - start);
		if(m_orientation) pane->setRect(0, start, across, size);
		else pane->setRect(start, 0, size, across);
	}
	for(Widget* sash : sashes) {
		if(m_orientation) sash->setRect(0, along(sash), across, d);
		else sash->setRect(along(sash), 0, d, across);
	}
}

void SplitPane::setSize(int w, int h) {
	const int oldTotal = m_orientation ? m_rect.height : m_rect.width;
	const int n = getWidgetCount();
	std::vector<Widget*> sashes = getSashes();
	if(m_resizeMode == FIRST) {
		const int change = (m_orientation ? h : w) - oldTotal;
		// Shifting every sash by the whole change keeps the later panes' sizes and lets the first
		// pane absorb it. In LAST mode the sashes stay put and the last pane absorbs it.
		for(Widget* sash : sashes) moveSash(sash, along(sash) + change);
		Widget::setSize(w, h);
	}
	else if(m_resizeMode == LAST || n < 2 || sashes.empty()) Widget::setSize(w, h);
	else {
		std::vector<float> fractions((size_t)n);
		float sum = 0;
		for(int i = 0; i < n; ++i) sum += (float)extent(getWidget((unsigned)i));
		// Shares are taken before the resize, while the old extents still stand; panes that are
		// all empty get equal shares.
		for(int i = 0; i < n; ++i) fractions[(size_t)i] = sum > 0 ? extent(getWidget((unsigned)i)) / sum : 1.f / n;
		Widget::setSize(w, h);
		const int d = thickness();
		const int total = m_orientation ? h : w;
		float cumulative = 0;
		for(size_t j = 0; j < sashes.size(); ++j) {
			cumulative += fractions[j];
			// Sash thickness is not scaled. Panes of 30 and 66 with a sash of 4, resized from 100
			// to 196, give 30 / 96 * 192 = 60 for the sash, leaving 132 for the second pane.
			moveSash(sashes[j], (int)(cumulative * (float)(total - (n - 1) * d)) + (int)j * d);
		}
	}
	clampSashes();
	updateLayout();
}

void SplitPane::onSashPress(Widget* sash, const Point& p, int) {
	m_dragStart = m_orientation ? p.y : p.x;
	std::vector<Widget*> sashes = getSashes();
	// A sash that is not found gives an index equal to the count, which onSashDrag rejects.
	m_dragSash = (int)(std::find(sashes.begin(), sashes.end(), sash) - sashes.begin());
}

void SplitPane::onSashDrag(Widget*, const Point& p, int buttons) {
	std::vector<Widget*> sashes = getSashes();
	// A move without a button ends the drag; -100 marks that none is under way.
	if(!buttons || m_dragStart < -99 || m_dragSash >= (int)sashes.size()) {
		m_dragStart = -100;
		return;
	}
	const int i = m_dragSash, n = getWidgetCount(), d = thickness(), gap = d + m_minimum;
	const int total = m_orientation ? m_rect.height : m_rect.width;
	const int delta = (m_orientation ? p.y : p.x) - m_dragStart;
	int position = along(sashes[(size_t)i]) + delta;
	if(delta < 0) {
		// Room is kept for the i earlier sashes and i + 1 panes at their minimum. For sash 1,
		// thickness 4 and minimum 20, the limit is 4 + 40 = 44, and sash 0 is then pushed back to
		// 20 at most.
		position = std::max(position, d * i + (i + 1) * m_minimum);
		moveSash(sashes[(size_t)i], position);
		// Earlier sashes give way so that every earlier pane keeps its minimum
		for(int j = i - 1; j >= 0; --j) {
			const int limit = along(sashes[(size_t)j + 1]) - gap;
			if(along(sashes[(size_t)j]) > limit) moveSash(sashes[(size_t)j], limit);
		}
	}
	else if(delta > 0) {
		// The mirror case: with 3 panes, a total of 100 and a gap of 24, sash 0 stops at 52 and
		// pushes sash 1 to at least 76, leaving 20 for each later pane.
		position = std::min(position, total - (n - i - 1) * gap);
		moveSash(sashes[(size_t)i], position);
		for(size_t j = (size_t)i + 1; j < sashes.size(); ++j) {
			const int limit = along(sashes[j - 1]) + gap;
			if(along(sashes[j]) < limit) moveSash(sashes[j], limit);
		}
	}
	updateLayout();
}

Widget* SplitPane::getWidgetAt(const Point& p, int type, bool intangible, bool templates, bool checkBounds) {
	// Only a search for plain widgets gets the widened grab zone; a search for a specific type
	// goes straight to the base.
	if(type == Widget::staticType()) {
		const bool inside = p.x >= 0 && p.y >= 0 && p.x <= m_rect.width && p.y <= m_rect.height;
		if(inside || !checkBounds) {
			std::vector<Widget*> sashes = getSashes();
			const int d = thickness();
			const int at = m_orientation ? p.y : p.x;
			for(size_t i = 0; i < sashes.size(); ++i) {
				const int centre = along(sashes[i]) + d / 2;
				// Where zones overlap the later sash wins from its own start: with thin sashes at
				// 50 and 53, a point at 53 belongs to the second.
				const bool beyondNext = i + 1 < sashes.size() && at >= along(sashes[i + 1]);
				// A grab zone at least 7 pixels wide, however thin the sash
				if(std::abs(at - centre) <= 4 && !beyondNext) return sashes[i];
			}
		}
	}
	return Widget::getWidgetAt(p, type, intangible, templates, checkBounds);
}

void SplitPane::copyData(const Widget* source) {
	if(const SplitPane* pane = source->cast<SplitPane>()) {
		m_orientation = pane->m_orientation;
		m_minimum = pane->m_minimum;
		m_resizeMode = pane->m_resizeMode;
	}
}

}
