#include <base/gui/popup.h>
#include <base/gui/button.h>
#include <base/gui/root.h>
#include <algorithm>
#include <memory>

namespace gui {

Popup::Popup(const Rect& rect, Skin* skin) : Widget(rect, skin), m_ownerPopup(nullptr), m_self(std::make_shared<Popup*>(this)) {
}

Popup::~Popup() {
	// Watches left on widgets that outlive the pop-up find it gone
	*m_self = nullptr;
	leaveOwner();
	for(Popup* child : m_childPopups) child->m_ownerPopup = nullptr;
}

void Popup::leaveOwner() {
	if(!m_ownerPopup) return;
	std::vector<Popup*>& list = m_ownerPopup->m_childPopups;
	list.erase(std::remove(list.begin(), list.end(), this), list.end());
	m_ownerPopup = nullptr;
}

void Popup::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	setVisible(false);
}

void Popup::popup(Root* root, const Point& rootPoint, Widget* owner) {
	if(!root) return;
	removeFromParent();
	// Kept inside the root: a pop-up beyond its edge could be neither seen nor used
	const Point area = root->getRootWidget()->getSize();
	Point p = rootPoint;
	p.x = std::max(0, std::min(p.x, area.x - m_rect.width));
	p.y = std::max(0, std::min(p.y, area.y - m_rect.height));
	root->getRootWidget()->add(this, p.x, p.y);
	setVisible(true);
	leaveOwner();
	for(Widget* w = owner; w; w = w->getParent()) {
		Popup* chain = w->cast<Popup>();
		if(chain && chain != this) {
			m_ownerPopup = chain;
			chain->m_childPopups.push_back(this);
			return;
		}
	}
	watch(this);
	setFocus();
}

void Popup::popup(Widget* beside, int side) {
	if(!beside || !beside->getRoot()) return;
	const Point corner = beside->getAbsolutePosition();
	const Point size = beside->getSize();
	const Point area = beside->getRoot()->getRootWidget()->getSize();
	// Turned to the other side of the widget when there is no room on the side asked for
	const Point before(corner.x - m_rect.width, corner.y - m_rect.height);
	const Point after(corner.x + size.x, corner.y + size.y);
	const bool roomBefore[2] = { before.x >= 0, before.y >= 0 };
	const bool roomAfter[2] = { after.x + m_rect.width <= area.x, after.y + m_rect.height <= area.y };
	Point p = corner;
	switch(side) {
		case 0: p.x = roomBefore[0] || !roomAfter[0] ? before.x : after.x; break;
		case 1: p.x = roomAfter[0] || !roomBefore[0] ? after.x : before.x; break;
		case 2: p.y = roomBefore[1] || !roomAfter[1] ? before.y : after.y; break;
		case 3: p.y = roomAfter[1] || !roomBefore[1] ? after.y : before.y; break;
	}
	popup(beside->getRoot(), p, beside);
}

void Popup::hide() {
	setVisible(false);
	// Copied: hiding never changes the lists, but a handler might
	std::vector<Popup*> children = m_childPopups;
	for(Popup* child : children) child->hide();
}

void Popup::watch(Widget* widget) {
	// Delegates hold one target: the widget's own handler is kept and called first. The watch
	// lasts for one loss of focus, after which the widget's own handler is back in place.
	typedef Delegate<void(Widget*)> Handler;
	std::shared_ptr<Handler> previous = std::make_shared<Handler>(widget->eventLostFocus);
	std::shared_ptr<Popup*> self = m_self;
	widget->eventLostFocus.bind([previous, self](Widget* lost) {
		std::shared_ptr<Handler> own = previous;
		std::shared_ptr<Popup*> watcher = self;
		lost->eventLostFocus = *own;		// destroys this handler: only locals from here on
		if(*own) (*own)(lost);
		if(*watcher) (*watcher)->onFocusLost(lost);
	});
}

void Popup::onFocusLost(Widget*) {
	Widget* focus = m_root ? m_root->getFocusedWidget() : nullptr;
	Popup* holder = nullptr;
	for(Widget* w = focus; w && !holder; w = w->getParent()) holder = w->cast<Popup>();
	if(!holder) {
		hide();
		return;
	}
	watch(focus);
	std::vector<Popup*> children = holder->m_childPopups;
	for(Popup* child : children) child->hide();
}

Widget* Popup::addItem(Root* root, const char* templateName, const char* name, const char* caption, const Delegate<void(Button*)>& onPressed) {
	if(!root) return nullptr;
	Widget* item = root->createWidget<Widget>(templateName, name);
	if(!item) return nullptr;
	int y = 0;
	if(int count = getWidgetCount()) {
		const Rect& last = getWidget((unsigned)count - 1)->getRect();
		y = last.y + last.height;
	}
	if(Label* label = item->cast<Label>()) label->setCaption(caption);
	if(Button* button = item->cast<Button>()) button->eventPressed = onPressed;
	item->setSize(m_rect.width, item->getSize().y);
	item->setAnchor("lr");
	add(item, 0, y);
	setSize(m_rect.width, y + item->getSize().y);
	return item;
}

}
