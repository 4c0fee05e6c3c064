#pragma once

#include <base/gui/widget.h>
#include <base/gui/layout.h>
#include <base/hashmap.h>
#include <vector>

namespace base { class XMLElement; }

namespace gui {

class Font;
class IconList;
class Renderer;

/// Owner of one widget tree and of the fonts, skins, icon lists and templates it draws with.
/// Turns one mouse state and one key per call into widget calls: hover with enter and exit,
/// focus on press, capture while a button is held, wheel bubbling, keys to the focused widget.
class Root {
	friend class Widget;
	public:
	typedef Widget* (*WidgetConstructor)(const Rect& rect, Skin* skin);
	typedef Layout* (*LayoutConstructor)(int margin, int spacing);

	/// A null renderer makes the root create its own
	Root(int width, int height, Renderer* renderer = nullptr);
	Root(const Point& size, Renderer* renderer = nullptr);
	~Root();
	Root(const Root&) = delete;
	Root& operator=(const Root&) = delete;

	/// Renderers are shared between roots by reference count
	void setRenderer(Renderer* renderer);
	Renderer* getRenderer() const { return m_renderer; }

	void resize(int width, int height);
	void resize(const Point& size) { resize(size.x, size.y); }

	/// 1 control, 2 shift, 4 alt, 8 the system key
	void setKeyModifiers(unsigned bits) { m_keyModifiers = bits; }
	void setKeyModifiers(bool control, bool shift, bool alt, bool system);
	unsigned getKeyModifiers() const { return m_keyModifiers; }

	/// Position in root coordinates (y down), button bits, wheel delta
	void mouseEvent(const Point& position, unsigned buttons, int wheel);
	/// The same for a step in which buttons went down at pressedAt and the mouse moved on before the
	/// step saw it: the press is given there first, so it goes to what was under the mouse when it went down
	void mouseEvent(const Point& position, unsigned buttons, int wheel, const Point& pressedAt);
	void keyEvent(int key, uint16_t character);
	void update() {}
	/// A viewport width of 0 draws at the root widget's size
	void draw(const Point& viewport);

	Widget* getRootWidget() const { return m_rootWidget; }
	Widget* getFocusedWidget() const { return m_focus; }
	Widget* getHoverWidget() const { return m_hover; }
	bool isWheelConsumed() const { return m_wheelConsumed; }
	/// The uppermost shown modal window (gui::Window::isModal) among the root widget's children; null
	/// when none shows
	Widget* getModalWidget() const;
	/// Whether the keys are the GUI's and no one else's: a text box has the focus, or a modal window
	/// asks its question
	bool isKeyboardTaken() const;
	const Point& getMousePosition() const { return m_mousePosition; }
	unsigned getMouseButtons() const { return m_mouseButtons; }
	/// Buttons that went down over a widget and are held since, wherever the mouse is now
	unsigned getCapturedButtons() const { return m_capturedButtons; }
	/// Whether the mouse is the widgets' and not what lies behind them: one is under it, a button that
	/// went down over one is held, or was let go in the last event
	bool ownsMouse() const { return m_hover || m_capturedButtons || m_capturedReleased; }

	Font* getFont(const char* name) const { return lookup(m_fonts, name); }
	Skin* getSkin(const char* name) const { return lookup(m_skins, name); }
	IconList* getIconList(const char* name) const { return lookup(m_iconLists, name); }
	Widget* getTemplate(const char* name) const { return lookup(m_templates, name); }
	/// Replaces an earlier entry without deleting it
	void addFont(const char* name, Font* font);
	void addSkin(const char* name, Skin* skin);
	void addIconList(const char* name, IconList* icons);
	/// Like addIconList, and deletes the list with the root
	void adoptIconList(const char* name, IconList* icons);
	std::vector<const char*> getFontNames() const { return names(m_fonts); }
	std::vector<const char*> getSkinNames() const { return names(m_skins); }
	std::vector<const char*> getIconListNames() const { return names(m_iconLists); }
	std::vector<const char*> getTemplateNames() const { return names(m_templates); }
	static std::vector<const char*> getWidgetTypeNames();

	/// A named widget of the tree as T; null when missing or of another class
	template<class T> T* getWidget(const char* name) const { return Widget::cast<T>(lookup(m_namedWidgets, name)); }
	template<class T> static T* lookup(const base::HashMap<T*>& table, const char* name) {
		return name ? table.get(name, nullptr) : nullptr;
	}

	// Factories
	template<class T> static Widget* constructWidget(const Rect& rect, Skin* skin) { return new T(rect, skin); }
	template<class T> static Layout* constructLayout(int margin, int spacing) { return new T(margin, spacing); }
	template<class T> static void registerWidget() { registerWidget(T::staticName(), &constructWidget<T>); }
	static void registerWidget(const char* name, WidgetConstructor constructor);
	static void registerLayout(const char* name, LayoutConstructor constructor);
	/// A new widget of a registered class; null when the class is not registered
	static Widget* constructWidget(const char* className, const Rect& rect, Skin* skin);
	static bool isWidgetRegistered(const char* className);
	/// A new layout with no references; null when the name is not registered
	static Layout* createLayout(const char* name, int margin, int spacing);

	/// A widget cloned from a template, or made of a class with a skin of that name; returned detached
	Widget* createWidget(const char* templateName, const char* className, const char* widgetName, bool forceClass);
	template<class T> T* createWidget(const char* templateName, const char* widgetName = nullptr) {
		Widget* w = createWidget(templateName, T::staticName(), widgetName, T::staticType() != Widget::staticType());
		T* t = Widget::cast<T>(w);
		if(!t) delete w;
		return t;
	}
	/// Stores a tree as a template, marking its parts; replaces and deletes an earlier one
	void addTemplate(const char* name, Widget* tree);
	/// Stores a clone of the widget made as the class
	void addTemplate(const char* name, Widget* widget, const char* className);

	bool isTreeChanged() const { return m_treeChanged; }

	/// Load flags of GUI XML files
	enum LoadFlags : unsigned { LOAD_WIDGETS = 1, LOAD_TEMPLATES = 2, LOAD_STYLES = 4, LOAD_ICONS = 8, LOAD_REPLACE = 16, LOAD_ALL = 31 };
	/// Reads a GUI XML file into the parent (null: the root widget); the first top-level widget made, or null
	Widget* load(const char* path, Widget* parent = nullptr, unsigned flags = LOAD_ALL);
	/// The line where reading the file last loaded from that path stopped short (an error, a 0 byte,
	/// an element left open at its end); 0 when it was read whole or never loaded
	int getDamagedLine(const char* path) const { return m_damagedLines.get(path ? path : "", 0); }
	Widget* loadFromString(const char* text, Widget* parent = nullptr, unsigned flags = LOAD_ALL);
	/// The widget of the file's first "widget" element, detached and unnamed in the table; null when none
	Widget* loadWidgetFile(const char* path);
	/// One widget element with its subtree, detached; null when its template is missing
	Widget* loadWidget(const base::XMLElement& element, bool asTemplate);

	private:
	void focusOnPress(int pressed);
	Widget* loadDocument(const base::XMLElement& document, Widget* target, unsigned flags);
	void loadFont(const base::XMLElement& element, unsigned flags);
	void loadSkin(const base::XMLElement& element, unsigned flags);
	void loadIconList(const base::XMLElement& element, unsigned flags);
	void loadTemplate(const base::XMLElement& element, unsigned flags);
	void loadGeneratedImage(const base::XMLElement& element);
	/// The renderer's image of that name, else loaded from a file of that name; -1 when neither
	int findOrLoadImage(const char* file);
	/// Takes widgets from what the document being read may still create; false, with one message
	/// per document, when that is used up
	bool spendWidgets(int count, const char* what);

	void registerBuiltins();
	static void markTemplateParts(Widget* widget);
	template<class T> static std::vector<const char*> names(const base::HashMap<T*>& table) {
		std::vector<const char*> list;
		for(const auto& entry : table) list.push_back(entry.key);
		return list;
	}
	/// Root point in the widget's local coordinates
	static Point localPoint(const Widget* widget, const Point& p);
	Widget* pick(const Point& p) const;

	Widget* m_focus;
	Widget* m_hover;
	Widget* m_rootWidget;
	unsigned m_keyModifiers;
	Point m_mousePosition;
	unsigned m_mouseButtons;
	unsigned m_capturedButtons;
	unsigned m_capturedReleased;
	bool m_wheelConsumed;
	bool m_treeChanged;
	base::HashMap<Font*> m_fonts;
	base::HashMap<Skin*> m_skins;
	base::HashMap<IconList*> m_iconLists;
	base::HashMap<Widget*> m_templates;
	base::HashMap<Widget*> m_namedWidgets;
	base::HashMap<int> m_damagedLines;	// of the files load() read, by path
	Renderer* m_renderer;
	// Fonts, icon lists and skins the loader made, replaced ones included: widgets may still point at them
	std::vector<Font*> m_ownedFonts;
	std::vector<IconList*> m_ownedIconLists;
	std::vector<Skin*> m_retiredSkins;
	// Widgets the document being read may still create; -1 outside a document
	int m_widgetBudget;
	bool m_budgetReported;
};

template<class T> T* Widget::createChild(const char* templateName, const char* name) {
	if(!m_root) return nullptr;
	T* child = m_root->createWidget<T>(templateName, name);
	if(child) add(child);
	return child;
}

}
