/*
 * Builds a port from the layout of town.qmf and stocks its shop. Layout items fall into two
 * groups: the harbour, attached to the town's own node by the constructor, and the buildings,
 * which setDown() puts on child nodes at ground height. moveTo() can therefore replace the
 * buildings alone, while the harbour follows the town's transform. Goods and shop work in
 * sequence: setGoods() makes the town's own variant of a template, and restock() later offers that
 * variant in place of the template.
 */
#include "town.h"
#include "inventory.h"
#include "island.h"
#include "townnames.h"
#include <base/drawablemesh.h>
#include <base/layoutextension.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/print.h>
#include <base/resources.h>
#include <cstdio>

namespace {
// What stands in for a definition file: these objects have none
script::Variable townDefinition;
}

// m_lastRestock starts at -10 so that the first restock() goes through even on day 0, as 0 is
// greater than -10 + 5.
Town::Town(Island* island, const vec3& position, const Quaternion& orientation)
    : Object(townDefinition, "Town"), m_shop(nullptr), m_lastRestock(-10) {
	base::Resources* hub = base::Resources::getInstance();
	base::Model* model = hub ? hub->models.get("town.qmf") : nullptr;
	m_pier.reset();
	m_quay.reset();
	if(base::Mesh* pier = model ? model->findMesh("Pier") : nullptr) m_pier = pier->getBounds();
	if(base::Mesh* quay = model ? model->findMesh("Quay") : nullptr) m_quay = quay->getBounds();
	LayoutExtension* layout = model ? model->getExtension<LayoutExtension>() : nullptr;
	if(layout) {
		for(LayoutExtension::Item* item : *layout) {
			// Picks the harbour: items at the layout's origin or directly under its root.
			// setDown() skips on the same test, so the two conditions must change together or a
			// mesh would appear twice or not at all.
			if(item->kind != LayoutExtension::MESH || !item->reference || !(item->position == vec3() || item->parent == layout->getRoot())) continue;
			base::Mesh* mesh = model->findMesh(item->reference);
			if(!mesh) continue;
			base::DrawableMesh* drawable = new base::DrawableMesh(mesh, getMaterial(model->getMaterialName(item->reference)));
			drawable->setUserData(&m_custom);
			attach(drawable);
		}
		setDown(island, position, orientation);
	}
	else if(model) loadModel("town.qmf");
	setTransform(position, orientation);
	// Comes after setTransform(), because the box is centred on m_position.
	measure();
	std::vector<base::String>& names = getTownNames();
	if(!names.empty()) setName(takeTownName());
	m_shop = new Inventory(this, Inventory::SHOP);
}

void Town::moveTo(Island* island, const vec3& position, const Quaternion& orientation) {
	// The buildings go with their nodes; the harbour on the town's own node stays
	for(size_t i = 0; i < getChildCount(); ++i) getChild(i)->deleteDrawables(true);
	// The drawables are reached through the child nodes, so they have to be deleted before the
	// nodes are.
	deleteChildren(false);
	setDown(island, position, orientation);
	setTransform(position, orientation);
	measure();
	// The origin is a copy of the position, not a link to it, and would go on naming the old
	// place. A town without goods has nothing to update.
	if(m_goods.isObject()) m_goods["origin"] = vec2(position.x, position.z);
}

void Town::setDown(Island* island, const vec3& position, const Quaternion& orientation) {
	base::Resources* hub = base::Resources::getInstance();
	base::Model* model = hub ? hub->models.get("town.qmf") : nullptr;
	LayoutExtension* layout = model ? model->getExtension<LayoutExtension>() : nullptr;
	if(!layout) return;
	for(LayoutExtension::Item* item : *layout) {
		if(item->kind != LayoutExtension::MESH || !item->reference || item->position == vec3() || item->parent == layout->getRoot()) continue;
		base::Mesh* mesh = model->findMesh(item->reference);
		if(!mesh) continue;
		// Buildings stand on the ground where they are; those that would stand in water are left out
		vec3 world = orientation * item->position + position;
		// The world position serves only to look up the ground; the node keeps the layout's own x
		// and z. For an unturned town at (100, 0, 50), an item at (3, 0, 4) is looked up at (103,
		// 0, 54). Without an island the height is 0 and no building is left out.
		float height = island ? island->getHeight(world) : 0;
		item->position.y = height;
		if(height < 0) continue;
		base::SceneNode* node = createChild(vec3());
		node->setTransform(item->position, item->orientation, item->scale);
		base::DrawableMesh* drawable = new base::DrawableMesh(mesh, getMaterial(model->getMaterialName(item->reference)));
		drawable->setUserData(&m_custom);
		node->attach(drawable);
	}
}

void Town::measure() {
	// The box reaches as far below the sea as the buildings stand above it: their reflection
	float reach = measureReach();
	// A cube, so it holds whichever way the town faces: a reach of 20 round (100, 0, 50) spans x
	// 80 to 120, y -20 to 20 and z 30 to 70.
	m_bounds = BoundingBox(m_position - vec3(reach, reach, reach), m_position + vec3(reach, reach, reach));
}

Town::~Town() {
	// Buildings hang on child nodes; the Object part only deletes the node's own drawables
	for(size_t i = 0; i < getChildCount(); ++i) getChild(i)->deleteDrawables(true);
	delete m_shop;
}

bool Town::setGoods(const script::Variable& goodsTemplate) {
	if(!goodsTemplate.toBool()) {
		base::print("Error: Town %s has no goods template\n", base::Name(getName()));
		return false;
	}
	m_goods = script::Variable();
	m_goods.makeObject();
	// Copies member by member into a fresh object, so the entries set below land on the town's
	// goods and not on the template, which other towns may be given too.
	for(script::Variable::iterator i = goodsTemplate.begin(); i != goodsTemplate.end(); ++i) m_goods[i->name] = *i->value;
	m_goods["origin"] = vec2(m_position.x, m_position.z);
	m_goods["name"] = base::String::format("%s from %s", goodsTemplate.get("name").toString().str(), getName());
	// Kept so that restock() can recognise the item these goods replace.
	m_goods["template"] = goodsTemplate;
	return true;
}

bool Town::restock(int day) {
	// After a refill on day 10, days 11 to 15 are refused and day 16 refills again.
	if(day <= m_lastRestock + RESTOCK_DAYS) return false;
	m_lastRestock = day;
	m_shop->clear();
	const script::Variable& items = Inventory::getItemTable();
	const script::Variable& goodsTemplate = m_goods.get("template");
	for(script::Variable::iterator i = items.begin(); i != items.end(); ++i) {
		const script::Variable& item = *i->value;
		// The plain template is left out because the town's own variant is added after the loop;
		// with no template set, nothing is left out.
		if(!goodsTemplate.isNull() && item == goodsTemplate) continue;
		m_shop->addRandom(item, item.get("quantity"), false);
	}
	if(!m_goods.isNull()) m_shop->addRandom(m_goods, m_goods.get("quantity"), false);
	return true;
}
