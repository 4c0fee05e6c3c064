/*
 * Connects a widget tree to its input, its renderer and its named fonts, skins, icon lists and
 * templates. A mouse event is compared with the previous one to find pressed and released buttons,
 * the hover widget is picked again if needed, and then focus, wheel and buttons are handled in
 * that order; keys go to the focus widget. Handlers may change the tree or delete widgets, so
 * pointers are guarded or read again after calling them. Widget and layout constructors live in
 * registries shared by all roots, while a renderer may be shared and is deleted when the last root
 * lets go of it.
 */
#include <base/gui/root.h>
#include <base/gui/renderer.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/iconlist.h>
#include <base/gui/widgets.h>
#include <base/print.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace gui {

namespace {
// Static inside the function, so the registry is built on first use and can be called on while
// other static objects are still being set up.
base::HashMap<Root::WidgetConstructor>& widgetRegistry() {
	static base::HashMap<Root::WidgetConstructor> registry(8);
	return registry;
}

base::HashMap<Root::LayoutConstructor>& layoutRegistry() {
	static base::HashMap<Root::LayoutConstructor> registry(8);
	return registry;
}

// Renderers carry no count of their own; roots sharing one count it here
std::vector<std::pair<Renderer*, int>>& rendererReferences() {
	static std::vector<std::pair<Renderer*, int>> references;
	return references;
}

void referenceRenderer(Renderer* renderer) {
	if(!renderer) return;
	for(auto& r : rendererReferences()) {
		if(r.first == renderer) {
			++r.second;
			return;
		}
	}
	rendererReferences().push_back(std::make_pair(renderer, 1));
}

// Deletes the renderer with its last reference; one that isn't listed is left alone. Returning
// right after the match matters, as the erase has shifted the list.
void releaseRenderer(Renderer* renderer) {
	std::vector<std::pair<Renderer*, int>>& list = rendererReferences();
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i].first != renderer) continue;
		if(--list[i].second <= 0) {
			list.erase(list.begin() + i);
			delete renderer;
		}
		return;
	}
}

}

/// Marks the public descendants of a template as template parts; every widget's part count then
/// covers all its children, so that clones find their parts at any depth
void Root::markTemplateParts(Widget* widget) {
	for(Widget* child : *widget) {
		child->setTemplateWidget();
		markTemplateParts(child);
	}
	widget->m_templateCount = (int)widget->m_children.size();
	// Used without a null test, so every widget must have a client. It gets a count of its own
	// because it may be a different widget from the one passed in.
	Widget* client = widget->m_client;
	client->m_templateCount = (int)client->m_children.size();
}

Root::Root(const Point& size, Renderer* renderer) : Root(size.x, size.y, renderer) {}

Root::Root(int width, int height, Renderer* renderer)
	: m_focus(nullptr), m_hover(nullptr), m_rootWidget(nullptr), m_keyModifiers(0), m_mouseButtons(0), m_capturedButtons(0),
	  m_capturedReleased(0), m_wheelConsumed(false),
	  m_treeChanged(false), m_fonts(8), m_skins(8), m_iconLists(8), m_templates(8), m_namedWidgets(8), m_renderer(nullptr),
	  m_widgetBudget(-1), m_budgetReported(false) {
	m_rootWidget = new Widget(Rect(0, 0, width, height), nullptr);
	m_rootWidget->setTangible(2);
	m_rootWidget->m_root = this;
	// A renderer made here is counted like any other, so the same release code deletes it.
	setRenderer(renderer ? renderer : new Renderer());
	// The registries outlive any single root, so a later root finds the built-in types already
	// there.
	if(!widgetRegistry().contains("Widget")) registerBuiltins();
}

Root::~Root() {
	// The renderer reference is dropped first. Widgets then go before the skins, fonts and icon
	// lists they may point to.
	setRenderer(nullptr);
	delete m_rootWidget;
	m_rootWidget = nullptr;
	m_focus = m_hover = nullptr;
	for(auto& skin : m_skins) delete skin.value;
	for(auto& tree : m_templates) delete tree.value;
	for(Skin* skin : m_retiredSkins) delete skin;
	// The font and icon tables may also hold the caller's objects, so only those on the owned
	// lists are deleted. Skins and templates are deleted straight from their tables.
	for(Font* font : m_ownedFonts) delete font;
	for(IconList* icons : m_ownedIconLists) delete icons;
}

void Root::registerBuiltins() {
	registerWidget<Widget>();
	registerToolkitWidgets();
	registerLayout("HorizontalLayout", &constructLayout<HorizontalLayout>);
	registerLayout("VerticalLayout", &constructLayout<VerticalLayout>);
	registerLayout("FlowLayout", &constructLayout<FlowLayout>);
	registerLayout("FixedGridLayout", &constructLayout<FixedGridLayout>);
	registerLayout("DynamicGridLayout", &constructLayout<DynamicGridLayout>);
}

void Root::setRenderer(Renderer* renderer) {
	// The new reference is taken before the old one is released: setting the same renderer again
	// goes from 1 to 2 and back, instead of reaching 0 and deleting it.
	referenceRenderer(renderer);
	Renderer* old = m_renderer;
	m_renderer = renderer;
	if(old) releaseRenderer(old);
}

void Root::resize(int width, int height) {
	m_rootWidget->setSize(width, height);
}

void Root::setKeyModifiers(bool control, bool shift, bool alt, bool system) {
	// One bit per key, so control with alt gives 5.
	m_keyModifiers = (control ? 1 : 0) | (shift ? 2 : 0) | (alt ? 4 : 0) | (system ? 8 : 0);
}

// The font stays the caller's; the root only stores the pointer.
void Root::addFont(const char* name, Font* font) {
	if(name) m_fonts[name] = font;
}

// Unlike fonts, a skin becomes the root's, which deletes it in its destructor.
void Root::addSkin(const char* name, Skin* skin) {
	if(name) m_skins[name] = skin;
}

void Root::addIconList(const char* name, IconList* icons) {
	if(name) m_iconLists[name] = icons;
}

// Like addIconList, but the root also deletes the list at the end, even when a null name kept it
// out of the table.
void Root::adoptIconList(const char* name, IconList* icons) {
	addIconList(name, icons);
	if(icons) m_ownedIconLists.push_back(icons);
}

// ---------------------------------------------------------------------------------------------------
// Input

Point Root::localPoint(const Widget* widget, const Point& p) {
	return widget->getTransform().inverseTransformPoint(p);
}

Widget* Root::pick(const Point& p) const {
	Widget* w = m_rootWidget->getWidgetAt(p, Widget::staticType(), false, true, true);
	return w && w->isType(Widget::staticType()) ? w : nullptr;
}

// Looks only at direct children of the root widget, from last to first, so the last visible modal
// window is the one returned.
Widget* Root::getModalWidget() const {
	if(!m_rootWidget->isVisible()) return nullptr;
	const std::vector<Widget*>& top = m_rootWidget->getChildren();
	for(auto i = top.rbegin(); i != top.rend(); ++i) {
		const Window* window = (*i)->cast<Window>();
		if(window && window->isModal() && window->isVisible()) return *i;
	}
	return nullptr;
}

bool Root::isKeyboardTaken() const {
	return Widget::cast<Textbox>(m_focus) || getModalWidget();
}

// A press gives the focus to the widget under the mouse, or takes it away over empty space
void Root::focusOnPress(int pressed) {
	if(!pressed || m_hover == m_focus) return;
	if(m_hover) m_hover->setFocus();
	else if(Widget* old = m_focus) {
		// Cleared before the handlers run, so they already see no focus. The guard covers
		// onLostFocus deleting the widget before its event is sent.
		m_focus = nullptr;
		Widget::Guard alive(old);
		old->onLostFocus();
		if(alive && old->eventLostFocus) old->eventLostFocus(old);
	}
}

void Root::mouseEvent(const Point& position, unsigned buttons, int wheel) {
	const Point previous = m_mousePosition;
	const unsigned before = m_mouseButtons;
	// Bit masks of what changed: going from 1 to 3 gives pressed = 2 and released = 0.
	const int pressed = (int)(buttons & ~before);
	const int released = (int)(before & ~buttons);
	m_mouseButtons = buttons;
	m_mousePosition = position;
	// Must come before the next line, which drops the released buttons from the captured set.
	m_capturedReleased = m_capturedButtons & released;
	m_capturedButtons &= buttons;

	// A changed tree may put another widget under a mouse that hasn't moved.
	bool repick = m_treeChanged;
	if(position != previous) {
		if(m_hover && m_hover->isUsable()) m_hover->onMouseMove(localPoint(m_hover, previous), localPoint(m_hover, position), (int)buttons);
		repick = true;
	}
	if(repick) {
		Widget* candidate = pick(position);
		// While a button is held the hover widget keeps the mouse; a press that arrives in the same
		// step as a move (a slow frame) goes to the widget under it, not the one left behind
		if(candidate != m_hover && (buttons == 0 || before == 0)) {
			// Here all buttons were let go during the move, so the old hover widget gets its
			// release before it loses the mouse. No button is sent for it again further down.
			if(m_hover && released && m_hover->isUsable()) {
				m_hover->onMouseButton(localPoint(m_hover, position), 0, released);
				// A release handler may have changed the tree, the candidate with it
				candidate = pick(position);
			}
			if(!candidate) {
				if(Widget* old = m_hover) {
					// Cleared before the call, so the exit handler doesn't find itself still
					// hovered.
					m_hover = nullptr;
					old->onMouseExit();
				}
				focusOnPress(pressed);
				if(wheel) m_wheelConsumed = false;
				return;
			}
			Widget::Guard alive(candidate);
			candidate->setHover();
			// The handlers above may have taken the candidate out of the tree, or deleted it
			if(alive && m_hover == candidate) candidate->onMouseMove(localPoint(candidate, previous), localPoint(candidate, position), 0);
		}
	}

	// A press that went to a widget is the widgets' until it is let go, also should that widget go
	if(pressed && m_hover) m_capturedButtons |= (unsigned)pressed;
	focusOnPress(pressed);

	if(wheel) {
		m_wheelConsumed = false;
		if(!m_hover) return;
		// The wheel climbs from the hover widget through its parents until one of them uses it.
		for(Widget* w = m_hover; w; w = w->getParent(true)) {
			// A disabled widget swallows the wheel
			if(!w->isUsable() || w->onMouseWheel(wheel)) {
				m_wheelConsumed = true;
				break;
			}
		}
	}

	// The focus and wheel handlers above may have taken the hover widget away.
	if(!m_hover) return;
	if(m_hover->isUsable() && buttons != before) m_hover->onMouseButton(localPoint(m_hover, position), pressed, released);
	// Once the last button is up the mouse is no longer held. If it was let go outside the widget,
	// as after a drag, the hover passes to whatever is there now.
	if(buttons == 0 && released && m_hover) {
		Point local = localPoint(m_hover, position);
		const Point& size = m_hover->getSize();
		if(local.x >= 0 && local.y >= 0 && local.x < size.x && local.y < size.y) return;
		if(Widget* hit = pick(position)) hit->setHover();
		else if(Widget* old = m_hover) {
			m_hover = nullptr;
			old->onMouseExit();
		}
	}
}

// For a step in which the mouse was pressed in one place and ended in another. The press is played
// at pressedAt first, without the wheel, and then the move to the final position.
void Root::mouseEvent(const Point& position, unsigned buttons, int wheel, const Point& pressedAt) {
	if(!(buttons & ~m_mouseButtons) || pressedAt == position) return mouseEvent(position, buttons, wheel);
	mouseEvent(pressedAt, buttons, 0);
	// A captured button let go in the same step stays let go in this step
	unsigned let = m_capturedReleased;
	mouseEvent(position, buttons, wheel);
	// The first call has already stored the new buttons, so the second finds none released and
	// resets this to 0; the saved bits are merged back in.
	m_capturedReleased |= let;
}

void Root::keyEvent(int key, uint16_t character) {
	Widget* focus = m_focus;
	if(!focus || !focus->isUsable()) return;
	Widget::Guard alive(focus);
	focus->onKey(key, character, (int)m_keyModifiers);
	// The event follows the widget's own handling, and only if that left the widget alive and
	// focused.
	if(alive && m_focus == focus && focus->eventKey) focus->eventKey(focus, key, character, (int)m_keyModifiers);
}

void Root::draw(const Point& viewport) {
	if(!m_renderer) return;
	const Point& size = m_rootWidget->getSize();
	// A viewport with x = 0 stands for the root widget's own size.
	m_renderer->begin(size, viewport.x == 0 ? size : viewport);
	m_rootWidget->draw();
	m_renderer->end();
}

// ---------------------------------------------------------------------------------------------------
// Factories and templates

void Root::registerWidget(const char* name, WidgetConstructor constructor) {
	// Registering a name again replaces its constructor, for all roots.
	if(name && constructor) widgetRegistry()[name] = constructor;
}

void Root::registerLayout(const char* name, LayoutConstructor constructor) {
	if(name && constructor) layoutRegistry()[name] = constructor;
}

bool Root::isWidgetRegistered(const char* className) {
	return className && widgetRegistry().contains(className);
}

Widget* Root::constructWidget(const char* className, const Rect& rect, Skin* skin) {
	// A null or unknown name gives null, which the callers turn into an error or a fallback.
	WidgetConstructor make = className ? widgetRegistry().get(className, nullptr) : nullptr;
	return make ? make(rect, skin) : nullptr;
}

Layout* Root::createLayout(const char* name, int margin, int spacing) {
	LayoutConstructor make = name ? layoutRegistry().get(name, nullptr) : nullptr;
	return make ? make(margin, spacing) : nullptr;
}

std::vector<const char*> Root::getWidgetTypeNames() {
	std::vector<const char*> list;
	for(const auto& entry : widgetRegistry()) list.push_back(entry.key);
	return list;
}

// The name is tried as a template first and then as a skin, in which case a 100 x 100 widget of
// the given class is built. With neither, or with an unregistered class, the result is null.
Widget* Root::createWidget(const char* templateName, const char* className, const char* widgetName, bool forceClass) {
	Widget* widget = nullptr;
	if(Widget* source = getTemplate(templateName)) {
		if(forceClass) {
			const char* own = source->getTypeName();
			// Turning a plain Widget template into another class is normal use and gives no
			// warning.
			if(source->getType() != Widget::staticType() && (!className || strcmp(own, className) != 0)) {
				base::print("Warning: Creating %s widget as %s\n", base::Plain(own), base::Name(className ? className : own));
			}
			widget = source->clone(className);
		}
		else widget = source->clone(nullptr);
	}
	else {
		Skin* skin = getSkin(templateName);
		if(skin) widget = constructWidget(className, Rect(0, 0, 100, 100), skin);
		if(!widget) {
			base::print("Error: widget template %s not found\n", base::Name(templateName));
			return nullptr;
		}
		widget->initialise(this, PropertyMap());
	}
	widget->setName(widgetName);
	// The new widget stands on its own and must not count as a part of the tree it is added to.
	widget->m_flags &= ~Widget::TEMPLATE;
	return widget;
}

// Takes ownership of the tree and deletes the one it replaces. Adding the same tree again under
// its name keeps it.
void Root::addTemplate(const char* name, Widget* tree) {
	if(!name || !tree) return;
	tree->setTemplateWidget();
	markTemplateParts(tree);
	Widget*& slot = m_templates[name];
	if(slot && slot != tree) delete slot;
	slot = tree;
}

void Root::addTemplate(const char* name, Widget* widget, const char* className) {
	// Stores a copy, so the widget passed in stays the caller's.
	if(widget) addTemplate(name, widget->clone(className));
}

}
