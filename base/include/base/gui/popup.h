#pragma once

#include <base/gui/widget.h>
#include <memory>
#include <vector>

namespace gui {

class Button;

/// A floating widget on top of everything, hidden when the focus leaves it. A pop-up opened
/// from inside another one joins its chain and hides with it.
class Popup : public Widget {
	WIDGET_TYPE(Popup, Widget)
	public:
	Popup(const Rect& rect, Skin* skin);
	~Popup() override;

	/// Hides the pop-up: declared ones start hidden
	void initialise(Root* root, const PropertyMap& properties) override;

	/// Shows it at a root point on the root widget; the owner decides its chain
	void popup(Root* root, const Point& rootPoint, Widget* owner);
	/// Beside a widget: side 0 left, 1 right, 2 above, 3 below
	void popup(Widget* beside, int side);
	/// Hides it and the pop-ups opened from it
	void hide();
	/// An item made from a template, stacked below the last one; the pop-up grows to hold it
	Widget* addItem(Root* root, const char* templateName, const char* name, const char* caption, const Delegate<void(Button*)>& onPressed);

	Popup* getOwnerPopup() const { return m_ownerPopup; }
	const std::vector<Popup*>& getChildPopups() const { return m_childPopups; }

	protected:
	void onFocusLost(Widget* widget);
	/// Calls onFocusLost when the widget next loses the focus, after its own handler
	void watch(Widget* widget);
	void leaveOwner();

	Popup* m_ownerPopup;
	std::vector<Popup*> m_childPopups;
	std::shared_ptr<Popup*> m_self;		// emptied when the pop-up goes
};

}
