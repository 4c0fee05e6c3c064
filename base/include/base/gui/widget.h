#pragma once

#include <base/gui/transform2d.h>
#include <base/gui/propertymap.h>
#include <base/delegate.h>
#include <base/rect.h>
#include <cstdint>
#include <vector>

namespace gui {

class Root;
class Skin;
class Layout;
class Widget;

/// Next free widget type id; ids are handed out once per class on first use
int allocateWidgetType();

/// Type identity of a widget class: a per-run id, a short class name, and isType deferring to the base
#define WIDGET_TYPE(Class, BaseClass) \
	public: \
	static int staticType() { static const int id = gui::allocateWidgetType(); return id; } \
	static const char* staticName() { return #Class; } \
	bool isType(int id) const override { return id == staticType() || BaseClass::isType(id); } \
	int getType() const override { return staticType(); } \
	const char* getTypeName() const override { return staticName(); } \
	private:

typedef std::vector<Widget*>::const_iterator WidgetIterator;

/// Element of a widget tree: rectangle relative to the parent, skin, anchoring, layout of the
/// children, flags, owned children (template parts first) and ten event delegates.
class Widget {
	friend class Root;
	public:
	enum Flags : uint16_t {
		VISIBLE = 1, ENABLED = 2, TANGIBLE = 4, TANGIBLE_CHILDREN = 8, SELECTED = 16, TEMPLATE = 32,
		INHERIT_STATE = 64, AUTOSIZE = 128, COLOUR_SET = 256, ALPHA_SET = 512, LAYOUT_PAUSED = 1024
	};

	Delegate<void(Widget*, const Point&, int)> eventMouseDown;
	Delegate<void(Widget*, const Point&, int)> eventMouseUp;
	Delegate<void(Widget*, const Point&, int)> eventMouseMove;
	Delegate<void(Widget*, int)> eventMouseWheel;
	Delegate<void(Widget*)> eventLostFocus;
	Delegate<void(Widget*)> eventGainedFocus;
	Delegate<void(Widget*, int, uint16_t, int)> eventKey;
	Delegate<void(Widget*)> eventResized;
	Delegate<void(Widget*)> eventMouseEnter;
	Delegate<void(Widget*)> eventMouseExit;

	/// Tells for certain whether a widget still exists after code that may delete it (a handler):
	/// the widget's destructor clears every guard on it. A widget made later at the same address
	/// is another widget to a guard. Lives on the stack; a widget may have several at once.
	class Guard {
		friend class Widget;
		public:
		explicit Guard(const Widget* widget);
		~Guard();
		Guard(const Guard&) = delete;
		Guard& operator=(const Guard&) = delete;
		/// The widget, or null once it was destroyed
		Widget* get() const { return m_widget; }
		explicit operator bool() const { return m_widget != nullptr; }

		private:
		Widget* m_widget;
		Guard* m_next;
	};

	Widget(const Rect& rect, Skin* skin);
	Widget(const Widget&) = delete;
	Widget& operator=(const Widget&) = delete;

	static int staticType() { static const int id = allocateWidgetType(); return id; }
	static const char* staticName() { return "Widget"; }
	virtual bool isType(int id) const { return id == staticType(); }
	virtual int getType() const { return staticType(); }
	virtual const char* getTypeName() const { return staticName(); }
	virtual ~Widget();

	virtual void draw();
	virtual void setPosition(int x, int y);
	virtual void setSize(int w, int h);
	virtual void setEnabled(bool enabled);
	virtual void setVisible(bool visible);
	virtual void setSelected(bool selected);
	/// 1 the widget itself, 2 its children, 3 both
	virtual void setTangible(unsigned tangible);
	virtual void setInheritState(bool inherit);
	virtual Point getPreferredSize() const;
	virtual void initialise(Root* root, const PropertyMap& properties);
	virtual void add(Widget* child, unsigned index);
	virtual bool remove(Widget* child);
	virtual int deleteChildren();
	virtual void updateLayout();
	virtual void onMouseButton(const Point& local, int pressed, int released);
	virtual void onMouseMove(const Point& previous, const Point& current, int buttons);
	virtual bool onMouseWheel(int delta);
	virtual void onMouseEnter();
	virtual void onMouseExit();
	virtual void onKey(int key, uint16_t character, int modifiers);
	virtual void onGainedFocus();
	virtual void onLostFocus();
	virtual void onChildChanged(Widget* child);
	virtual void onAdded();
	virtual void updateAutosize();
	virtual void copyData(const Widget* source);
	virtual void updateTransform();
	virtual Widget* getWidgetAt(const Point& p, int type, bool intangible, bool templates, bool checkBounds);

	// Tree
	void add(Widget* child);
	void add(Widget* child, int x, int y);
	void removeFromParent();
	/// Moves it last among its siblings: drawn over them and found first under the mouse
	void raise();
	/// Whether a visible sibling drawn after it overlaps it; never for a widget without area. Only its
	/// siblings count: a covered parent is its own parent's question
	bool isCovered() const;
	Widget* getParent(bool raw = false) const;
	int getIndex() const;
	int getTemplateIndex() const;
	Widget* getWidget(unsigned index) const;
	int getWidgetCount() const;
	Widget* getTemplateWidget(unsigned index) const;
	int getTemplateWidgetCount() const { return m_templateCount; }
	/// Every child in list order, template parts first
	const std::vector<Widget*>& getChildren() const { return m_children; }
	Widget* getClient() const { return m_client; }
	WidgetIterator begin() const;
	WidgetIterator end() const;
	Widget* findWidget(const char* name) const;
	Widget* findTemplateWidget(const char* name) const;
	Widget* clone(const char* className = nullptr) const;

	/// The widget as T when it is a T or derived from one; null otherwise
	template<class T> T* cast() { return isType(T::staticType()) ? static_cast<T*>(this) : nullptr; }
	template<class T> const T* cast() const { return isType(T::staticType()) ? static_cast<const T*>(this) : nullptr; }
	template<class T> static T* cast(Widget* w) { return w ? w->cast<T>() : nullptr; }
	template<class T> T* getWidget(const char* name) const { return cast<T>(findWidget(name)); }
	template<class T> T* getWidget(unsigned index) const { return cast<T>(getWidget(index)); }
	template<class T> T* getTemplateWidget(const char* name) const { return cast<T>(findTemplateWidget(name)); }
	template<class T> T* getWidgetAt(const Point& p, bool intangible = false, bool templates = false) {
		return cast<T>(getWidgetAt(p, T::staticType(), intangible, templates, true));
	}
	/// A widget made from a template of this widget's root, added here; null when detached
	template<class T> T* createChild(const char* templateName, const char* name = nullptr);

	void setName(const char* name);
	const char* getName() const { return m_name ? m_name : ""; }
	void setTip(const char* tip);
	const char* getTip() const { return m_tip ? m_tip : ""; }
	Root* getRoot() const { return m_root; }

	// Geometry
	const Rect& getRect() const { return m_rect; }
	const Point& getPosition() const { return m_rect.position(); }
	const Point& getSize() const { return m_rect.size(); }
	void setRect(int x, int y, int w, int h) { setPosition(x, y); setSize(w, h); }
	void setPosition(const Point& p) { setPosition(p.x, p.y); }
	void setSize(const Point& s) { setSize(s.x, s.y); }
	const Transform2D& getTransform() const { return m_transform; }
	Rect getAbsoluteRect() const;
	Point getAbsolutePosition() const { return getAbsoluteRect().position(); }
	Rect getClientRect() const;
	Rect getAbsoluteClientRect() const { return m_client->getAbsoluteRect(); }

	// Anchoring and sizing
	void setAnchor(uint8_t anchor);
	void setAnchor(const char* letters);
	/// Writes the letters ("lrtb") to the buffer when given (at least five characters)
	int getAnchor(char* buffer = nullptr) const;
	void setRelative(float x, float y, float w, float h);
	void setRelative(bool relative);
	bool isRelative() const { return m_relative != nullptr; }
	/// Fractions x, y, width, height of the parent's size; null when not relative
	const float* getRelativeRect() const { return m_relative; }
	void updateRelative();
	void setAutosize(bool autosize);
	bool isAutosize() const { return m_flags & AUTOSIZE; }
	void resizeAnchored(const Point& size);
	void setLayout(Layout* layout);
	Layout* getLayout() const { return m_client->m_layout; }
	void pauseLayout() { m_flags |= LAYOUT_PAUSED; }
	void resumeLayout(bool update = true);
	bool isLayoutPaused() const { return m_flags & LAYOUT_PAUSED; }

	// State
	bool isVisible() const { return m_flags & VISIBLE; }
	bool isEnabled() const { return m_flags & ENABLED; }
	unsigned getTangible() const { return (m_flags >> 2) & 3; }
	bool isSelected() const { return m_flags & SELECTED; }
	bool isTemplateWidget() const { return m_flags & TEMPLATE; }
	void setTemplateWidget() { m_flags |= TEMPLATE; }
	/// A part lent to another parent (a drop-down list shown in the root widget) stops being one meanwhile
	void setTemplateWidget(bool part) { setFlag(TEMPLATE, part); }
	bool isParentEnabled() const;
	/// It and every ancestor enabled
	bool isUsable() const { return isEnabled() && isParentEnabled(); }
	bool getInheritState() const { return m_flags & INHERIT_STATE; }

	// Focus and hover
	void setFocus();
	bool hasFocus() const;
	void setHover();
	bool isHovered() const;

	// Look
	void setSkin(Skin* skin);
	Skin* getSkin() const { return m_skin; }
	void setColour(unsigned argb);
	void setColour(int rgb, float alpha);
	void setAlpha(float alpha);
	unsigned getColour() const { return m_colour; }
	/// Skin state: 0 normal, 1 highlight, 2 pressed, 3 disabled, plus 4 when selected
	int getState() const;
	void drawChildren();

	protected:
	/// Whether the guarded widget survived and the root's focus is still it or one of its parts.
	/// Tested after a handler ran, with a guard taken before it.
	static bool holdsFocus(const Guard& guard);
	/// The same for the root's hover widget
	static bool holdsHover(const Guard& guard);
	void drawSkin();
	void setRoot(Root* root, bool notify = true);
	void markChanged();
	/// Takes a template part out of this widget's own child list
	void detachPart(Widget* part);
	/// The owner of the client part that holds this widget, or its parent; null when unreachable
	Widget* getLogicalParent() const;
	/// Places a child by its relative rectangle or its anchor for a change of this widget's size
	void repositionChild(Widget* child, int w, int h, int oldW, int oldH);
	void applyRelative();
	void translateDescendants(float dx, float dy);
	void setFlag(uint16_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

	Rect m_rect;
	Skin* m_skin;
	unsigned m_colour;
	uint8_t m_anchor;
	Layout* m_layout;
	float* m_relative;
	uint16_t m_flags;
	/// Leading children that are template parts
	int m_templateCount;
	Widget* m_parent;
	Widget* m_client;
	Root* m_root;
	char* m_name;
	char* m_tip;
	Transform2D m_transform;
	std::vector<Widget*> m_children;

	private:
	/// Guards watching this widget, cleared by the destructor
	mutable Guard* m_guards;
};

inline WidgetIterator begin(const Widget* w) { return w->begin(); }
inline WidgetIterator end(const Widget* w) { return w->end(); }

}
