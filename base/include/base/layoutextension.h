#pragma once

#include <base/modelextension.h>
#include <base/quaternion.h>
#include <base/vec.h>
#include <vector>

namespace base { class XMLElement; }

/// A tree of named placement markers read from a model file's "layout" element: mesh and shape
/// placements and named mount points, each with a bone, position, orientation and scale.
class LayoutExtension : public base::ModelExtension {
public:
	enum Kind { NODE, MESH, INSTANCE, SHAPE };
	struct Item {
		int kind;
		char* name;	// null when empty
		char* bone;	// null when empty
		char* reference;	// the mesh, shape or instance name; null for plain nodes
		vec3 position;
		Quaternion orientation;
		vec3 scale;
		int index;	// in the item array; -1 for the root
		Item* parent;	// the root for top-level items; null for the root
		std::vector<Item*> children;
	};
	typedef std::vector<Item*>::const_iterator iterator;

	explicit LayoutExtension(const base::XMLElement& element);
	LayoutExtension(const LayoutExtension&) = delete;
	LayoutExtension& operator=(const LayoutExtension&) = delete;
	~LayoutExtension();

	/// The reader registered for "layout" elements.
	static base::ModelExtension* create(const base::XMLElement& element);

	static int staticTypeId() { return 2; }
	int getTypeId() const override { return staticTypeId(); }

	/// Every item except the root, parents before their children.
	iterator begin() const { return m_items.begin(); }
	iterator end() const { return m_items.end(); }
	int size() const { return (int)m_items.size(); }
	/// Invisible parent of the top-level items; null when the layout is empty.
	const Item* getRoot() const { return m_root; }

private:
	void readItems(Item* parent, const base::XMLElement& element);

	Item* m_root;
	std::vector<Item*> m_items;
};
