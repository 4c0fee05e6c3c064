#pragma once

#include "object.h"
#include <base/boundingbox.h>
#include <base/quaternion.h>

class Island;

/// A port on an island's coast: buildings from the town model's layout set down on the ground,
/// a name from the town-name list, a shop restocked at most every five days and its own goods.
class Town : public Object {
	public:
	/// Days a shop keeps its stock before the next trade refills it
	static constexpr int RESTOCK_DAYS = 5;

	/// Faces orientation (inland); takes a free name from the list, else stays "Town"
	Town(Island* island, const vec3& position, const Quaternion& orientation);
	~Town() override;

	Town* asTown() override { return this; }
	Inventory* getInventory() override { return m_shop; }

	/// The town's own copy of a goods template, named after the town and dearer far from it.
	/// False, with a line, when the template is not a true value.
	bool setGoods(const script::Variable& goodsTemplate);
	const script::Variable& getGoods() const { return m_goods; }
	/// Refills the shop from the item table unless it was filled in the last five days; true when refilled
	bool restock(int day);
	int getLastRestock() const { return m_lastRestock; }
	/// Stands the town at another place of the island's coast, its buildings set down there afresh
	void moveTo(Island* island, const vec3& position, const Quaternion& orientation);
	/// A world box round the buildings that reaches as far below the sea as they stand above it, so that
	/// the view sees it when it sees the town or its reflection
	const BoundingBox& getBounds() const { return m_bounds; }
	/// The pier and the quay as the model draws them, in the town's frame (+x along the quay, -z out to
	/// sea); not valid when the model has none
	const BoundingBox& getPier() const { return m_pier; }
	const BoundingBox& getQuay() const { return m_quay; }

	private:
	void setDown(Island* island, const vec3& position, const Quaternion& orientation);
	void measure();

	Inventory* m_shop;
	script::Variable m_goods;
	int m_lastRestock;
	BoundingBox m_bounds;
	BoundingBox m_pier, m_quay;
};
