#pragma once

#include <base/gui/widget.h>
#include <base/gui/icon.h>

namespace gui {

class Button;

/// A movable, resizable frame with a caption part, a close button and an optional icon.
/// Parts: "_caption" (button), "_close" (button), "_sizebr" (resize grip), "_client", "_icon".
/// A modal window (property "modal") asks a question: while it shows, the keyboard is the GUI's
/// (Root::isKeyboardTaken), so no key reaches what lies behind the GUI.
class Window : public Widget, public IconInterface {
	WIDGET_TYPE(Window, Widget)
	public:
	Delegate<void(Window*)> eventClosed;

	Window(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	void copyData(const Widget* source) override;

	void setCaption(const char* caption);
	/// "" without a caption part
	const char* getCaption() const;
	/// The window grows to at least this size
	void setMinimumSize(int width, int height);
	const Point& getMinimumSize() const { return m_minimum; }
	void setModal(bool modal) { m_modal = modal; }
	bool isModal() const { return m_modal; }

	protected:
	void onCaptionPress(Widget* part, const Point& p, int buttons);
	void onCaptionDrag(Widget* part, const Point& p, int buttons);
	void onGripDrag(Widget* part, const Point& p, int buttons);
	void onClosePressed(Button* close);

	Button* m_captionPart;
	Point m_grab;
	Point m_minimum;
	bool m_modal;
};

}
