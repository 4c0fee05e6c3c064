#include "inventory.h"
#include <base/print.h>
#include <base/random.h>
#include <climits>
#include <cmath>
#include <cstdio>

script::Variable Inventory::s_itemTable;
script::Variable Inventory::s_goldItem;

namespace {

// Counts from definition files may be anything; a float beyond int would be undefined to convert
int toCount(double value) {
	if(!(value == value)) return 0;
	if(value >= INT_MAX) return INT_MAX;
	if(value <= INT_MIN) return INT_MIN;
	return (int)value;
}

int capacityOf(const script::Variable& item) {
	return item.get("capacity").toInt();
}

// Capacity 0 is an item without a stack size (its stacks hold 0 units); a negative one would make
// negative stacks and overflow removal
bool hasValidCapacity(const script::Variable& item) {
	int capacity = capacityOf(item);
	if(capacity >= 0) return true;
	const char* name = item.get("name").getString();
	base::print("Error: Item '%s' has capacity %d; a stack cannot hold fewer than 0\n", base::Name(name), capacity);
	return false;
}

/// An item as the data names it, printable: its key in the item table, else (a town's own goods) its name
base::String describe(const script::Variable& item) {
	const script::Variable& table = Inventory::getItemTable();
	for(script::Variable::iterator i = table.begin(); i != table.end(); ++i) {
		if(i->name && *i->value == item) return base::composeLine("items.%s", base::Name(i->name));
	}
	return base::String::format("\"%s\"", base::String::excerpt(item.get("name").getString(), 64).str());
}

}

Inventory::Inventory(Object* owner, int type) : m_slots(type == PLAYER ? 16 : 36), m_type(type), m_owner(owner) {}

void Inventory::empty(Stack& stack) {
	stack.item = script::Variable();
	stack.count = 0;
}

void Inventory::clear() {
	for(Stack& slot : m_slots) empty(slot);
}

int Inventory::merge(Stack& slot, Stack& stack) {
	if(stack.item.isNull()) return NONE;
	if(slot.item.isNull()) {
		slot.item = stack.item;
		slot.count = stack.count;
		empty(stack);
		return ALL;
	}
	if(!(slot.item == stack.item) || !slot.item.get("stackable").toBool()) return NONE;
	long long cap = capacityOf(slot.item);
	long long sum = (long long)slot.count + stack.count;
	if(sum <= cap) {
		slot.count = (int)sum;
		empty(stack);
		return ALL;
	}
	if(slot.count >= cap) return NONE;
	stack.count = (int)(sum - cap);
	slot.count = (int)cap;
	return PART;
}

int Inventory::add(Stack& stack) {
	if(stack.item.isNull()) return NONE;
	int original = stack.count;
	for(Stack& slot : m_slots) {
		if(slot.item == stack.item && merge(slot, stack) == ALL) return ALL;
	}
	for(Stack& slot : m_slots) {
		if(merge(slot, stack) == ALL) return ALL;
	}
	return stack.count < original ? PART : NONE;
}

int Inventory::addItem(const script::Variable& item) {
	if(!hasValidCapacity(item)) return NONE;
	Stack stack{ item, capacityOf(item) };
	return add(stack);
}

bool Inventory::addRandom(const script::Variable& item, const script::Variable& range, bool randomCounts) {
	vec2 limits = range.toVec2();
	if(!(limits.y > 0)) return true;
	if(!hasValidCapacity(item)) return false;
	int spread = toCount((double)limits.y - limits.x);
	int stacks = toCount((double)toCount(limits.x) + (spread > 0 ? base::random() % spread : 0));
	// A range from a file can ask for billions of stacks that each add nothing; no hold or shop needs more
	const int MAX_STACKS = 1000;
	if(stacks > MAX_STACKS) {
		// The definition files' counts are checked as they are read; this is a count set since
		base::print("Warning: %d stacks of %s asked for; %d added\n", stacks, base::Plain(describe(item)), MAX_STACKS);
		stacks = MAX_STACKS;
	}
	int cap = capacityOf(item);
	bool stackable = item.get("stackable").toBool();
	for(int i = 0; i < stacks; ++i) {
		Stack stack{ item, randomCounts && cap != 0 ? base::random() % cap : cap };
		if(add(stack) != ALL) return false;
		// Zero-sized stacks of a stackable item all merge into the first: more of them add nothing
		if(cap == 0 && stackable) break;
	}
	return true;
}

int Inventory::getCount(const script::Variable& item) const {
	long long count = 0;
	for(const Stack& slot : m_slots) {
		if(!slot.item.isNull() && slot.item == item) count += slot.count ? slot.count : 1;
	}
	return count > INT_MAX ? INT_MAX : count < INT_MIN ? INT_MIN : (int)count;
}

void Inventory::removeItem(const script::Variable& item, int amount) {
	while(amount > 0) {
		Stack* smallest = nullptr;
		for(Stack& slot : m_slots) {
			if(!slot.item.isNull() && slot.item == item && (!smallest || slot.count < smallest->count)) smallest = &slot;
		}
		if(!smallest) return;
		if(amount < smallest->count) {
			smallest->count -= amount;
			return;
		}
		amount -= smallest->count;
		empty(*smallest);
	}
}

int Inventory::getPrice(const Stack& stack, const vec2& position) const {
	const script::Variable& item = stack.item;
	double price = item.get(m_type == SHOP ? "cost" : "sell").toInt();
	int cap = capacityOf(item);
	if(cap != 0) price = (double)toCount(price * stack.count / cap);
	if(item.has("origin") && position.x != 0) {
		vec2 origin = item.get("origin").toVec2();
		float dx = position.x - origin.x, dy = position.y - origin.y;
		float distance = sqrtf(dx * dx + dy * dy);
		if(distance > 10) price = price * (1 + fmin(5.0, fmax(0.0, distance - 10) * 0.001));
	}
	return toCount(price);
}

bool Inventory::isPlayerHold(const char* operation) const {
	if(m_type == PLAYER) return true;
	base::print("Error: %s on an inventory of type %d; only the player's hold keeps gold that way\n", base::Plain(operation), m_type);
	return false;
}

int Inventory::addGold(int amount) {
	if(amount < 1) return 0;
	if(!isPlayerHold("addGold")) return amount;
	int cap = capacityOf(s_goldItem);
	// Without a positive stack size the amount goes in as one stack rather than never ending
	if(cap > 0) {
		while(amount > cap) {
			Stack stack{ s_goldItem, cap };
			add(stack);
			// Only what was placed counts; a full hold ends the loop with the rest unplaced
			amount -= cap - stack.count;
			if(stack.count > 0) return amount;
		}
	}
	Stack rest{ s_goldItem, amount };
	add(rest);
	return rest.count;
}

void Inventory::removeGold(int amount) {
	if(isPlayerHold("removeGold")) removeItem(s_goldItem, amount);
}

void Inventory::notifyChanged() {
	if(changed) changed();
}
