/*
 * Turns an XML element into a tree of layout items with names, bones, references and transforms.
 * The root stands for the element itself and is created only if it has content; readItems then
 * descends recursively. The flat item list owns everything below the root, while child lists and
 * parent pointers just refer to it.
 */
#include <base/layoutextension.h>
#include <base/xml.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using base::XMLElement;

namespace {
char* copyUnlessEmpty(const char* text) {
	// The copy comes from strdup, so the destructor uses free. Missing and empty text both become
	// null.
	return text && text[0] ? strdup(text) : nullptr;
}
}

LayoutExtension::LayoutExtension(const XMLElement& element) : m_root(nullptr) {
	if(element.size() == 0) return;
	m_root = new Item{NODE, nullptr, nullptr, nullptr, vec3(), Quaternion(), vec3(1, 1, 1), -1, nullptr, {}};
	readItems(m_root, element);
}

LayoutExtension::~LayoutExtension() {
	for(Item* item : m_items) {
		free(item->name);
		free(item->bone);
		free(item->reference);
		delete item;
	}
	delete m_root;
}

base::ModelExtension* LayoutExtension::create(const XMLElement& element) {
	return new LayoutExtension(element);
}

void LayoutExtension::readItems(Item* parent, const XMLElement& element) {
	// Order is precedence: an element with both mesh and shape becomes a MESH.
	static const struct { const char* attribute; Kind kind; } references[] = {{"mesh", MESH}, {"shape", SHAPE}, {"instance", INSTANCE}};
	for(const XMLElement& child : element) {
		if(child.type() != XMLElement::TAG) continue;
		// The index is the item's place in m_items, where parents precede their children.
		Item* item = new Item{NODE, nullptr, nullptr, nullptr, vec3(), Quaternion(), vec3(1, 1, 1), (int)m_items.size(), parent, {}};
		item->name = copyUnlessEmpty(child.attribute("name", ""));
		item->bone = copyUnlessEmpty(child.attribute("bone", ""));
		for(const auto& r : references) {
			if(!child.hasAttribute(r.attribute)) continue;
			const char* value = child.attribute(r.attribute, "");
			item->kind = r.kind;
			item->reference = strdup(value ? value : "");
			break;
		}
		if(const char* p = child.attribute("position", (const char*)nullptr)) sscanf(p, "%f %f %f", &item->position.x, &item->position.y, &item->position.z);
		if(const char* o = child.attribute("orientation", (const char*)nullptr)) {
			Quaternion& q = item->orientation;
			sscanf(o, "%f %f %f %f", &q.w, &q.x, &q.y, &q.z);
		}
		// Numbers that can't be read keep their defaults: "2" gives the scale 2, 1, 1.
		if(const char* s = child.attribute("scale", (const char*)nullptr)) sscanf(s, "%f %f %f", &item->scale.x, &item->scale.y, &item->scale.z);
		parent->children.push_back(item);
		m_items.push_back(item);
		readItems(item, child);
	}
}
