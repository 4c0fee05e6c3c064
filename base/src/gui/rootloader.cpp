// The GUI XML reader of the root: fonts, skins, generated images, icon lists, templates and widget trees
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <base/gui/root.h>
#include <base/gui/parse.h>
#include <base/gui/renderer.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/fontloader.h>
#include <base/gui/iconlist.h>
#include <base/gui/imagegenerator.h>
#include <base/print.h>
#include <base/xml.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace gui {

namespace {
// Item lists hold rows for every number up to "count": more than this is taken for bad input
const int ITEM_COUNT_LIMIT = 65536;
// Faces are rasterised into one atlas texture per size
const int FONT_SIZE_LIMIT = 512;
// Widgets one document may create, templates copied into templates included: the largest layouts
// make a few hundred, while templates nesting two copies of the previous one double at each level
const int DOCUMENT_WIDGET_LIMIT = 20000;

// Counts the widget itself and its whole subtree, which is what cloning it costs the budget.
int countWidgets(const Widget* widget) {
	int count = 1;
	for(const Widget* child : widget->getChildren()) count += countWidgets(child);
	return count;
}

/// Sets a budget of widgets for one document and restores the previous one when done
struct WidgetBudget {
	// References to the root's own members, so that the destructor writes the old values back into
	// them.
	int& budget;
	bool& reported;
	const int savedBudget;
	const bool savedReported;
	// The old values are saved in the initialisers, before the body overwrites them. A document
	// loaded while another is being read thus gets a full budget, and the outer one then continues
	// with what it had left.
	WidgetBudget(int& budget, bool& reported) : budget(budget), reported(reported), savedBudget(budget), savedReported(reported) {
		budget = DOCUMENT_WIDGET_LIMIT;
		reported = false;
	}
	~WidgetBudget() {
		budget = savedBudget;
		reported = savedReported;
	}
};

// Only real tags count, so a font element with nothing but text or white space inside still has no
// children.
bool hasChildElements(const base::XMLElement& e) {
	for(const base::XMLElement& c : e) {
		if(c.type() == base::XMLElement::TAG && c.name()) return true;
	}
	return false;
}

// Null only if the fallback is null, so callers can hand the result straight to strcmp or strstr.
const char* text(const base::XMLElement& e, const char* name, const char* fallback = "") {
	const char* v = e.attribute(name, fallback);
	return v ? v : fallback;
}
}

Widget* Root::load(const char* path, Widget* parent, unsigned flags) {
	if(!path) path = "";
	base::print("Loading gui %s\n", base::Name(path));
	int damagedLine;
	base::XML xml = base::XML::load(path, &damagedLine);
	// Kept per path, so the line where a file was damaged can be looked up after loading.
	m_damagedLines.set(path, damagedLine);
	// Everything the file defines is missing after this, so it is named with the reason; the
	// reader has already said why a file that is there could not be read
	struct stat info;
	if(!xml.name() && stat(path, &info) != 0) base::print("Error: Cannot read '%s': %s\n", base::Name(path), base::Plain(strerror(errno)));
	return loadDocument(xml, parent ? parent : m_rootWidget, flags);
}

Widget* Root::loadFromString(const char* xmlText, Widget* parent, unsigned flags) {
	printf("Loading gui\n");
	base::XML xml = base::XML::parse(xmlText ? xmlText : "");
	return loadDocument(xml, parent ? parent : m_rootWidget, flags);
}

// Returns the first widget element of the file without a parent, so it belongs to the caller.
// Fonts, skins and templates in the file are not read.
Widget* Root::loadWidgetFile(const char* path) {
	base::XML xml = base::XML::load(path ? path : "");
	WidgetBudget budget(m_widgetBudget, m_budgetReported);
	for(const base::XMLElement& e : xml) {
		if(e == "widget") return loadWidget(e, false);
	}
	return nullptr;
}

Widget* Root::loadDocument(const base::XMLElement& document, Widget* target, unsigned flags) {
	// A missing or unreadable file is an empty document
	if(!document.name()) return nullptr;
	// Shared by all widgets of this document, nested ones and template copies included.
	WidgetBudget budget(m_widgetBudget, m_budgetReported);

	const Point size = target->getSize();
	// A document that gives no size is taken to be designed for the target's present size.
	const int width = document.attribute("width", size.x);
	const int height = document.attribute("height", size.y);
	// Designed at another size: laid out at that size first, then resized so anchors adapt
	Widget* receiver = target;
	// An 800 x 600 document loaded into a 1024 x 768 target is built inside a temporary 800 x 600
	// widget.
	if(width != size.x || height != size.y) receiver = new Widget(Rect(0, 0, width, height), nullptr);

	std::vector<Widget*> created;
	// Elements are handled in document order, so skins, fonts and templates must be defined before
	// the elements that use them. The flags choose which kinds are read; generated images have no
	// flag and are read regardless.
	for(const base::XMLElement& e : document) {
		if(e.type() != base::XMLElement::TAG) continue;
		if(e == "font") {
			if(flags & LOAD_STYLES) loadFont(e, flags);
		}
		else if(e == "skin") {
			if(flags & LOAD_STYLES) loadSkin(e, flags);
		}
		else if(e == "genimage") loadGeneratedImage(e);
		else if(e == "iconlist") {
			if(flags & LOAD_ICONS) loadIconList(e, flags);
		}
		else if(e == "template") {
			if(flags & LOAD_TEMPLATES) loadTemplate(e, flags);
		}
		else if(e == "widget") {
			if(!(flags & LOAD_WIDGETS)) continue;
			Widget* w = loadWidget(e, false);
			if(!w) continue;
			receiver->add(w);
			created.push_back(w);
		}
	}

	if(receiver != target) {
		receiver->setSize(size.x, size.y);
		// Moving widgets to the target changes the receiver's list, so the loop runs over a copy.
		// All must have moved before the receiver is deleted.
		std::vector<Widget*> moved(receiver->begin(), receiver->end());
		for(Widget* w : moved) target->add(w);
		delete receiver;
	}
	// Named top-level widgets are found through the root, the latest one winning
	for(Widget* w : created) {
		// A target outside this root's tree gives its widgets no entry in the name table.
		if(w->m_name && w->getRoot() == this) m_namedWidgets[w->m_name] = w;
	}
	return created.empty() ? nullptr : created[0];
}

// ---------------------------------------------------------------------------------------------------

void Root::loadFont(const base::XMLElement& e, unsigned flags) {
	const char* name = text(e, "name");
	// Without LOAD_REPLACE the first definition of a font stays.
	if(!(flags & LOAD_REPLACE) && m_fonts.contains(name)) return;

	std::vector<const base::XMLElement*> faces;
	// A font is either a list of face children or, without any child tags, a single face described
	// by its own attributes.
	if(hasChildElements(e)) {
		for(const base::XMLElement& c : e) {
			if(c == "face") faces.push_back(&c);
		}
	}
	else faces.push_back(&e);

	Font* font = new Font();
	bool built = false;
	for(const base::XMLElement* face : faces) {
		const int size = face->attribute("size", 16);
		// The font's name can stand in for the source only in the single-face form; a face child
		// without a source is skipped.
		const char* source = face->attribute("source", face == &e ? name : nullptr);
		if(!source || !source[0] || size <= 0) continue;
		if(size > FONT_SIZE_LIMIT) {
			base::print("Error: Font '%s' size %d is larger than %d\n", base::Name(name), size, FONT_SIZE_LIMIT);
			continue;
		}
		const char* characters = face->attribute("characters", (const char*)nullptr);
		FontLoader* loader;
		// The source's text picks the loader: ".png" anywhere in it means a bitmap font, ".ttf" a
		// font file, and the rest is taken as the name of a system font.
		if(strstr(source, ".png")) loader = new BitmapFont(source, characters);
		else if(strstr(source, ".ttf")) loader = new FreeTypeFont(source);
		else loader = new SystemFont(source);

		int range[2] = { 0, 0 };
		// A single number means one character, so 65 becomes the range 65 to 65. With no attribute
		// the end stays 0 and no range is added.
		if(parseInts(face->attribute("range", (const char*)nullptr), 2, range) == 1) range[1] = range[0];
		if(range[1] > 0) loader->addRange(range[0], range[1]);
		for(const base::XMLElement& r : *face) {
			if(r == "range") loader->addRange(r.attribute("start", 0), r.attribute("end", 0));
		}
		// With no characters asked for, printable ASCII is loaded.
		if(loader->getGlyphCount() == 0) loader->addRange(32, 126);
		// All faces load into the same font, and one that succeeds is enough.
		if(loader->load(font, size)) built = true;
		delete loader;
	}
	if(!built) {
		base::print("Error: Font '%s' has no valid faces\n", base::Name(name));
		// The table hasn't been touched yet, so an earlier font of this name stays in use.
		delete font;
		return;
	}
	m_fonts[name] = font;
	// A font replaced in the table stays on this list, so skins still pointing to it keep a live
	// font until the root goes.
	m_ownedFonts.push_back(font);
}

// ---------------------------------------------------------------------------------------------------

namespace {
// Words of a skin font's "align": each sets its axis, later ones overriding
int parseAlignment(const char* words) {
	// The mask covers one axis, 3 for horizontal and 12 for vertical, so setting one leaves the
	// other alone.
	struct Word { const char* word; int mask, bits; };
	static const Word table[6] = { { "left", 3, 1 }, { "top", 12, 4 }, { "right", 3, 2 }, { "bottom", 12, 8 }, { "centre", 3, 3 }, { "middle", 12, 12 } };
	// Left (1) and top (4) unless told otherwise.
	int align = 5;
	for(const Word& w : table) {
		// Words are applied in table order, not in the order written. "right middle" goes from 5
		// to 6 to 14, and "centre left" ends up centred because centre comes later in the table.
		if(strstr(words, w.word)) align = (align & ~w.mask) | w.bits;
	}
	return align;
}

void setBlankState(Skin* skin) {
	skin->setState(0, Rect(0, 0, 0, 0), Skin::Border { 0, 0, 0, 0 }, 0xffffffff, 0xffffffff, Point(0, 0));
}
}

// Looks for an image already loaded under this name first, so skins and icon lists naming the same
// file share one. Gives -1 without a renderer or if loading fails.
int Root::findOrLoadImage(const char* file) {
	if(!m_renderer || !file) return -1;
	int image = m_renderer->findImage(file);
	return image >= 0 ? image : m_renderer->loadImage(file);
}

// Builds a skin in one of three ways: as a copy of the inherited one, by resetting the existing
// skin of that name, or from nothing. The child elements then change it in document order.
void Root::loadSkin(const base::XMLElement& e, unsigned flags) {
	const char* name = text(e, "name");
	Skin* existing = getSkin(name);
	if(existing) {
		if(!(flags & LOAD_REPLACE)) return;
		base::print("Replacing skin %s\n", base::Name(name));
	}
	Skin* skin;
	const char* inherit = text(e, "inherit");
	if(inherit[0]) {
		// The copy is made before the table changes, so a skin may inherit from the very skin it
		// replaces.
		if(Skin* base = getSkin(inherit)) skin = new Skin(*base);
		else {
			base::print("Skin '%s' not found when creating '%s'\n", base::Name(inherit), base::Name(name));
			skin = new Skin(0);
		}
	}
	else if(existing) {
		// Reusing the object means widgets already holding this skin take on the new look.
		skin = existing;
		skin->setStateCount(0);
		skin->image = -1;
	}
	else skin = new Skin(0);

	for(const base::XMLElement& c : e) {
		if(c == "state") {
			const char* stateName = text(c, "name", "normal");
			int index = parseSkinState(stateName);
			if(index < 0) {
				base::print("Error: Invalid skin state: %s\n", base::Name(text(c, "name")));
				continue;
			}
			// getState needs at least one state to start from.
			if(skin->getStateCount() == 0) setBlankState(skin);
			// Attributes left out below fall back to these values, so a skin that inherits can
			// change a single detail of a state. It is a copy, as setState later writes to the
			// same skin.
			const Skin::State base = skin->getState(index);
			Skin::State s;
			s.rect = parseRect(c.attribute("coord", (const char*)nullptr), base.rect);
			s.textPos = parsePoint(c.attribute("offset", (const char*)nullptr), base.textPos);
			const short fallback[4] = { base.border.left, base.border.top, base.border.right, base.border.bottom };
			short border[4];
			parseBorder(c.attribute("border", (const char*)nullptr), fallback, border);
			s.border = Skin::Border { border[0], border[1], border[2], border[3] };
			// "colour" is the default for "forecolour", which wins if both are given. State 0
			// starts from white instead of its earlier colour, and the alpha bits are forced to
			// opaque.
			unsigned colour = c.attribute("colour", index == 0 ? 0xffffffu : base.foreColour);
			s.foreColour = c.attribute("forecolour", colour) | 0xff000000u;
			s.backColour = c.attribute("backcolour", index == 0 ? 0xffffffu : base.backColour) | 0xff000000u;
			skin->setState(index, s);
		}
		else if(c == "font") {
			skin->font = getFont(text(c, "name"));
			int size = c.attribute("size", 18);
			// A negative size would turn into a huge number in the cast, so it becomes 0.
			skin->fontSize = size > 0 ? (unsigned)size : 0;
			skin->fontAlign = parseAlignment(text(c, "align"));
		}
		else if(c == "image") {
			const char* file = text(c, "file");
			skin->image = findOrLoadImage(file);
			// Only reported: the skin is still stored, with an image index of -1.
			if(skin->image < 0) base::print("Failed to load image '%s' for skin '%s'\n", base::Name(file), base::Name(name));
		}
		else if(c == "generate") printf("Error: Old gui image generator was removed\n");
	}
	// Ensures that a stored skin has at least one state to draw with.
	if(skin->getStateCount() == 0) setBlankState(skin);
	// The replaced skin may still be drawn by widgets: it lives as long as the root
	if(existing && existing != skin) m_retiredSkins.push_back(existing);
	m_skins[name] = skin;
}

// ---------------------------------------------------------------------------------------------------

void Root::loadGeneratedImage(const base::XMLElement& e) {
	ImageGenerator gen;
	const char* name = text(e, "name", "generated");
	// A "glyphs" attribute gives the cell size of a glyph sheet; otherwise the element describes a
	// box with corners and state colours.
	if(e.hasAttribute("glyphs")) {
		gen.kind = ImageGenerator::GLYPHS;
		gen.radius = clampPixels(e.attribute("glyphs", 16));
		if(hasChildElements(e)) printf("Error: Generated glyph image cannot also define states\n");
	}
	else {
		gen.radius = clampPixels(e.attribute("radius", 0));
		Point core = parsePoint(e.attribute("core", (const char*)nullptr), Point(2, 2));
		gen.core = { core.x, core.y };
		gen.line.b = e.attribute("line", 1);
		bool defined[8] = { false };
		for(const base::XMLElement& c : e) {
			if(c == "corner") {
				const char* corners = text(c, "name");
				const char* style = text(c, "style");
				// A missing or unknown style means square corners.
				int kind = strcmp(style, "round") == 0 ? ImageGenerator::ROUND : strcmp(style, "chamfer") == 0 ? ImageGenerator::CHAMFER : ImageGenerator::SQUARE;
				static const char* const codes[4] = { "tl", "tr", "bl", "br" };
				for(int i = 0; i < 4; ++i) {
					// One element may name several corners: "tl br" sets entries 0 and 3. The
					// codes are in the corner order generateBoxImage uses.
					if(strstr(corners, codes[i])) gen.corner[i] = kind;
				}
			}
			else if(c == "state") {
				int index = parseSkinState(text(c, "name", "normal"));
				if(index < 0) {
					base::print("Error: Invalid skin state: %s\n", base::Name(text(c, "name")));
					continue;
				}
				// By default the inside is fully transparent and the line opaque white.
				gen.colours[index].fill = c.attribute("back", 0u);
				gen.colours[index].line = c.attribute("line", 0xffffffffu);
				defined[index] = true;
			}
		}
		// The state each undefined one copies its colours from. Each source comes before its user,
		// so copies chain in a single pass: with only state 4 defined, 5 takes it from 4 and 6
		// from 5.
		static const int source[8] = { 0, 0, 1, 0, 0, 4, 5, 3 };
		for(int i = 0; i < 8; ++i) {
			if(!defined[i]) gen.colours[i] = gen.colours[source[i]];
		}
		// The sheet is only as large as the document needs: any of states 4 to 7 calls for eight
		// cells, any of 1 to 3 for four, and otherwise one is enough.
		bool selected = defined[4] || defined[5] || defined[6] || defined[7];
		gen.kind = selected ? ImageGenerator::BOX8 : defined[1] || defined[2] || defined[3] ? ImageGenerator::BOX4 : ImageGenerator::BOX;
	}
	if(m_renderer) m_renderer->generateImage(name, &gen);
}

// ---------------------------------------------------------------------------------------------------

void Root::loadIconList(const base::XMLElement& e, unsigned flags) {
	const char* name = text(e, "name");
	IconList* icons = getIconList(name);
	if(icons && !(flags & LOAD_REPLACE)) return;
	bool reused = icons != nullptr;
	if(!icons) {
		icons = new IconList();
		// Owned from the moment it is made. A reused list isn't added, since it may already be
		// here, or be the caller's.
		m_ownedIconLists.push_back(icons);
	}
	for(const base::XMLElement& c : e) {
		if(c == "icon") {
			const char* iconName = text(c, "name");
			Rect rect = parseRect(c.attribute("rect", (const char*)nullptr), Rect(0, 0, 16, 16));
			// Only a reused list is searched by name, which keeps the icon's index. A new list
			// gets one entry for each icon element, in document order.
			int index = reused && iconName[0] ? icons->getIconIndex(iconName) : -1;
			if(index >= 0) icons->setIconRect(index, rect);
			else icons->addIcon(iconName, rect);
		}
		else if(c == "image") {
			const char* file = text(c, "file");
			int image = findOrLoadImage(file);
			if(image < 0) base::print("Failed to load image '%s' for icon set '%s'\n", base::Name(file), base::Name(name));
			icons->setImage(image);
		}
	}
	m_iconLists[name] = icons;
}

// ---------------------------------------------------------------------------------------------------

void Root::loadTemplate(const base::XMLElement& e, unsigned flags) {
	const char* name = e.attribute("name", (const char*)nullptr);
	if(name && !(flags & LOAD_REPLACE) && m_templates.contains(name)) return;
	// Builds the tree like any other widget, but with every part flagged as a template part.
	Widget* tree = loadWidget(e, true);
	if(!tree) {
		base::print("Failed to load template %s\n", base::Name(name));
		return;
	}
	if(!name || !name[0]) {
		printf("Error: Template has no name\n");
		// The tree isn't in any table yet, so it has to be deleted here.
		delete tree;
		return;
	}
	// The top of the tree is no part of anything; only its descendants are.
	tree->m_flags &= ~Widget::TEMPLATE;
	// Runs after loading, because the counts are taken from the finished lists of children.
	markTemplateParts(tree);
	Widget*& slot = m_templates[name];
	if(slot) {
		base::print("Replacing template %s\n", base::Name(name));
		// Widgets made from the old template are clones, so they don't depend on it.
		delete slot;
	}
	slot = tree;
}

// ---------------------------------------------------------------------------------------------------

bool Root::spendWidgets(int count, const char* what) {
	// A negative budget means no limit, which is the state outside of document loading.
	if(m_widgetBudget < 0) return true;
	// Taken whole or not at all: a template of 15 widgets brings 20000 down to 19985, but is
	// refused with 14 left.
	if(count <= m_widgetBudget) {
		m_widgetBudget -= count;
		return true;
	}
	// One message per document is enough, since each later widget is refused too.
	if(!m_budgetReported) {
		base::print("Error: GUI document creates more than %d widgets; '%s' and the widgets after it are left out\n", DOCUMENT_WIDGET_LIMIT, base::Name(what));
		m_budgetReported = true;
	}
	// Nothing more from this document, not even widgets that would still fit
	m_widgetBudget = 0;
	return false;
}

// Makes one widget and, by recursion, its children. The order is fixed: create it, apply
// attributes, collect properties, add children, call initialise, then set autosize and layout.
// Returns null for an unknown template or a spent budget, and the parent then goes on without that
// child.
Widget* Root::loadWidget(const base::XMLElement& e, bool asTemplate) {
	const char* className = e.attribute("class", (const char*)nullptr);
	const char* skinName = text(e, "skin", "default");
	const char* templateName = text(e, "template");
	const char* name = text(e, "name");
	Rect rect = parseRect(e.attribute("rect", (const char*)nullptr), Rect(0, 0, 42, 20));

	Widget* widget;
	if(templateName[0]) {
		Widget* source = getTemplate(templateName);
		if(!source) {
			base::print("Error: Can't find template '%s'\n", base::Name(templateName));
			return nullptr;
		}
		// Charged for the whole copy before cloning, so a tree that is too large is refused before
		// it is built.
		if(!spendWidgets(countWidgets(source), templateName)) return nullptr;
		const char* own = source->getTypeName();
		const char* use = own;
		if(className) {
			// An unregistered class isn't fatal here; the clone keeps the template's own class.
			if(!isWidgetRegistered(className)) base::print("Error: Widget type %s not registered. Using %s as fallback\n", base::Name(className), base::Plain(own));
			else {
				if(strcmp(className, own) != 0) base::print("Changing type %s -> %s\n", base::Plain(own), base::Name(className));
				use = className;
			}
		}
		widget = source->clone(use);
		if(!widget) return nullptr;
		widget->pauseLayout();
		// The position comes from rect, or is (0,0) without one, but the size is only set when
		// rect is given, so the template's own size holds by default.
		widget->setPosition(rect.x, rect.y);
		if(e.hasAttribute("rect")) widget->setSize(rect.width, rect.height);
		// The "default" fallback of skinName must not override the template's skin, so the
		// attribute itself is tested.
		if(e.hasAttribute("skin")) {
			if(Skin* skin = getSkin(skinName)) widget->setSkin(skin);
		}
		// The clone counts as a part only while a larger template is being loaded.
		widget->setFlag(Widget::TEMPLATE, asTemplate);
	}
	else {
		if(!className) className = "Widget";
		if(!spendWidgets(1, className)) return nullptr;
		Skin* skin = getSkin(skinName);
		// A missing skin is reported but doesn't stop the widget from being made.
		if(!skin) base::print("Error: Skin %s undefined for %s '%s'\n", base::Name(skinName), base::Name(className), base::Name(name));
		widget = constructWidget(className, rect, skin);
		if(!widget) {
			base::print("Error: Widget type %s not registered. Using Widget as fallback\n", base::Name(className));
			// A plain widget takes the place of the unknown type, so its children are still
			// loaded.
			widget = new Widget(rect, skin);
		}
		if(asTemplate) widget->setTemplateWidget();
	}
	widget->setName(name);

	if(e.hasAttribute("anchor")) widget->setAnchor(text(e, "anchor"));
	// These four work in one direction only: relative="0" or visible="1" doesn't undo what a
	// template has set.
	if(e.attribute("relative", 0)) widget->setRelative(true);
	if(e.attribute("inheritstate", 0)) widget->setInheritState(true);
	if(!e.attribute("visible", 1)) widget->setVisible(false);
	if(!e.attribute("enabled", 1)) widget->setEnabled(false);
	if(e.hasAttribute("tangible")) widget->setTangible((unsigned)e.attribute("tangible", 3));
	// Colours are written without alpha, so it is filled in as opaque; transparency has its own
	// attribute below.
	if(e.hasAttribute("colour")) widget->setColour(e.attribute("colour", 0u) | 0xff000000u);
	if(e.hasAttribute("alpha")) widget->setAlpha(e.attribute("alpha", 1.0f));
	if(e.hasAttribute("tip")) widget->setTip(text(e, "tip"));

	// Values point into the document or into these strings, all alive until initialise returns
	PropertyMap properties;
	// A deque doesn't move its strings when it grows. In a vector, short strings would move along
	// with their characters and leave the pointers in the property map dangling.
	std::deque<std::string> numbers;
	// Each attribute of the element is passed on as a property; property elements are read
	// afterwards and override equal names.
	for(const auto& a : e.attributes()) properties[a.key] = a.value.text() ? a.value.text() : "";
	int items = 0;
	for(const base::XMLElement& c : e) {
		if(c == "property") {
			for(const auto& a : c.attributes()) properties[a.key] = a.value.text() ? a.value.text() : "";
		}
		else if(c == "item") {
			const char* value = nullptr;
			// An item's value is its first text node, or else its "text" attribute.
			for(const base::XMLElement& t : c) {
				if(t.type() == base::XMLElement::TEXT) {
					value = t.text();
					break;
				}
			}
			if(!value) value = text(c, "text");
			// Items are keyed by number from "0", so the third one is property "2".
			numbers.push_back(std::to_string(items));
			properties[numbers.back().c_str()] = value;
			// Holds the highest item number, not how many there are: three items leave it at "2".
			// It also replaces a count given as an attribute.
			properties["count"] = numbers.back().c_str();
			++items;
		}
	}
	if(const char* count = properties.value("count")) {
		// A number too large for long comes back as its maximum and is caught by the same test.
		// 65535 is accepted and 65536 is not.
		long n = strtol(count, nullptr, 10);
		if(n >= ITEM_COUNT_LIMIT) {
			base::print("Error: Item count %s of '%s' is more than %d\n", base::Name(count), base::Name(name), ITEM_COUNT_LIMIT - 1);
			// Only the count is dropped; the numbered items stay in the map.
			properties.erase("count");
		}
	}

	widget->pauseLayout();
	for(const base::XMLElement& c : e) {
		if(c != "widget") continue;
		Widget* child = loadWidget(c, asTemplate);
		if(!child) continue;
		// Parts go after the earlier parts, not before them
		if(child->isTemplateWidget()) widget->add(child, (unsigned)widget->m_client->m_templateCount);
		else widget->add(child);
	}
	// Called once the children are in place and the properties are complete.
	widget->initialise(this, properties);

	if(e.attribute("autosize", 0)) widget->setAutosize(true);
	if(e.hasAttribute("layout")) {
		const char* layoutName = text(e, "layout");
		Layout* layout = createLayout(layoutName, e.attribute("margin", 0), e.attribute("spacing", 0));
		if(!layout) base::print("Error: Layout '%s' undefined\n", base::Name(layoutName));
		widget->setLayout(layout);
	}
	// Children, properties and layout are all set by now, so the widget can be laid out from its
	// final contents.
	widget->resumeLayout(true);

	// A plain Widget may go without a skin; for other types it is reported, and the widget is
	// returned all the same.
	if(!widget->getSkin() && widget->getType() != Widget::staticType()) {
		base::print("Error: widget '%s' [%s] has no skin\n", base::Name(name), base::Plain(widget->getTypeName()));
	}
	return widget;
}

}
