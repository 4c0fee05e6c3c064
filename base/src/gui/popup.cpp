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
	root->getRootWidget()->add(this, rootPoint.x, rootPoint.y);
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
	Point p = beside->getAbsolutePosition();
	switch(side) {
		case 0: p.x -= m_rect.width; break;
		case 1: p.x += beside->getSize().x; break;
		case 2: p.y -= m_rect.height; break;
		case 3: p.y += beside->getSize().y; break;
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
