#pragma once

#include <base/delegate.h>
#include <base/script/variable.h>
#include <base/vec.h>
#include <vector>

class Object;

/// A fixed number of slots, each a stack of one item: the player's hold, a town's shop or the
/// loot of a computer ship. Items are members of the game data's "items" (or a town's goods) and
/// are told apart by identity.
class Inventory {
	public:
	enum Type { PLAYER = 0, SHOP = 1, LOOT = 2 };
	/// Results of placing a stack
	enum Placed { NONE = 0, ALL = 1, PART = 2 };
	struct Stack {
		script::Variable item;	// null for an empty slot
		int count = 0;
	};

	/// 16 slots for the player's hold, 36 for the others
	Inventory(Object* owner, int type);
	Inventory(const Inventory&) = delete;
	Inventory& operator=(const Inventory&) = delete;

	void clear();
	/// One full stack ("capacity" units)
	int addItem(const script::Variable& item);
	/// Same-item slots first, then any; the stack keeps what did not fit
	int add(Stack& stack);
	/// range is a count or a (minimum, maximum) range of stacks, the maximum never reached; stacks are
	/// full unless randomCounts. False when the inventory ran out of room.
	bool addRandom(const script::Variable& item, const script::Variable& range, bool randomCounts);
	/// Units held; a slot with count 0 counts as 1
	int getCount(const script::Variable& item) const;
	/// Takes from the smallest stacks first
	void removeItem(const script::Variable& item, int amount);
	/// A shop asks "cost", others pay "sell", for a full stack; goods with an "origin" gain with distance
	int getPrice(const Stack& stack, const vec2& position) const;

	// Gold is the gold item held in stacks; only the player's hold adds and removes it
	int getGold() const { return getCount(s_goldItem); }
	/// Returns the amount that found no room, which the caller keeps where it came from
	int addGold(int amount);
	void removeGold(int amount);

	void notifyChanged();

	int getType() const { return m_type; }
	Object* getOwner() const { return m_owner; }
	int getSlotCount() const { return (int)m_slots.size(); }
	const Stack& getSlot(int index) const { return m_slots[index]; }
	Stack& getSlot(int index) { return m_slots[index]; }

	static void setItemTable(const script::Variable& items) { s_itemTable = items; }
	static void setGoldItem(const script::Variable& gold) { s_goldItem = gold; }
	static const script::Variable& getItemTable() { return s_itemTable; }
	static const script::Variable& getGoldItem() { return s_goldItem; }

	/// Fired by whoever changed the inventory
	Delegate<void()> changed;

	private:
	static int merge(Stack& slot, Stack& stack);
	static void empty(Stack& stack);
	bool isPlayerHold(const char* operation) const;

	std::vector<Stack> m_slots;
	int m_type;
	Object* m_owner;
	static script::Variable s_itemTable;
	static script::Variable s_goldItem;
};
