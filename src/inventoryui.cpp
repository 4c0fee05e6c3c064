/*
 * Shows an inventory as a panel of slot widgets with a tooltip, and turns mouse actions on them
 * into moves, trades and jettisoning. Slot widget i stands for inventory slot i: the inventory
 * holds the state, and refreshSlot copies it to the widgets. Two linked panels exchange goods
 * through trade, which places the goods first, settles the gold after, and puts both sides back if
 * the gold finds no room. A drag moves only a clone of the slot widget; the stack stays where it
 * is until onUp decides. trade and jettison redraw slots but leave notifyChanged to the mouse
 * handlers.
 */
#include "inventoryui.h"
#include "object.h"
#include <base/gui/button.h>
#include <base/gui/icon.h>
#include <base/gui/label.h>
#include <base/gui/progressbar.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/string.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int capacityOf(const script::Variable& item) { return item.get("capacity").toInt(); }

std::vector<Inventory::Stack> slotsOf(const Inventory& inventory) {
	std::vector<Inventory::Stack> slots;
	slots.reserve(inventory.getSlotCount());
	for(int i = 0; i < inventory.getSlotCount(); ++i) slots.push_back(inventory.getSlot(i));
	return slots;
}

// Writes the copies back by index. An inventory never changes its number of slots, so references
// to its stacks stay valid across this.
void restoreSlots(Inventory& inventory, const std::vector<Inventory::Stack>& slots) {
	for(int i = 0; i < inventory.getSlotCount() && i < (int)slots.size(); ++i) inventory.getSlot(i) = slots[i];
}

// Position on the ground plane, x and z, which is what getPrice measures distance in; without an
// owner it is the default vector.
vec2 flatPosition(Object* owner) {
	if(!owner) return vec2();
	const vec3& p = owner->getPosition();
	return vec2(p.x, p.z);
}

}

InventoryUI::InventoryUI(gui::Widget* panel)
    : m_inventory(nullptr), m_panel(panel), m_slotList(nullptr), m_tooltip(nullptr), m_dragged(nullptr), m_repairButton(nullptr),
      m_linked(nullptr), m_dragSource(-1), m_tooltipWidth(0), m_tooltipHeight(0), m_descriptionHeight(0) {
	if(!panel) return;
	// Names are unique in the root: a panel's parts carry its name in front ("tradeitems")
	base::String items = base::String(panel->getName()) + "items";
	m_slotList = panel->findWidget(items);
	if(!m_slotList) m_slotList = panel->findWidget("items");
	m_repairButton = panel->getWidget<gui::Button>("repair");
	if(panel->getRoot()) m_tooltip = panel->getRoot()->getWidget<gui::Widget>("iteminfo");
	if(m_tooltip) {
		// The sizes as laid out are kept because fitTooltip resizes these widgets for each item.
		// They must be read before the first fitting, or a stretched size would become the
		// minimum.
		m_tooltipWidth = m_tooltip->getSize().x;
		m_tooltipHeight = m_tooltip->getSize().y;
		if(gui::Widget* description = m_tooltip->getWidget<gui::Widget>(1u)) m_descriptionHeight = description->getSize().y;
	}
	setupEvents();
}

void InventoryUI::setupEvents() {
	if(!m_slotList) return;
	for(gui::Widget* slot : m_slotList->getChildren()) {
		if(slot->isTemplateWidget()) continue;
		slot->eventMouseEnter.bind(this, &InventoryUI::onEnter);
		slot->eventMouseExit.bind(this, &InventoryUI::onExit);
		slot->eventMouseMove.bind(this, &InventoryUI::onMove);
		slot->eventMouseDown.bind(this, &InventoryUI::onDown);
		slot->eventMouseUp.bind(this, &InventoryUI::onUp);
	}
}

// The link is set on both sides because a trade can start from either panel, and each reads the
// other's inventory through its own m_linked.
void InventoryUI::link(InventoryUI* other) {
	m_linked = other;
	if(other) other->m_linked = this;
}

gui::Widget* InventoryUI::getSlot(int index) const {
	return m_slotList && index >= 0 && index < m_slotList->getWidgetCount() ? m_slotList->getWidget(index) : nullptr;
}

void InventoryUI::show(Inventory* inventory) {
	// Slots are redrawn only when the inventory differs from the one shown last; after changing
	// the contents of the same one, call refresh. m_inventory is set first because refreshSlot
	// reads it.
	if(inventory && inventory != m_inventory) {
		m_inventory = inventory;
		refresh();
		// Hidden until setRepair is called for the new inventory, so that call belongs after show.
		if(m_repairButton) m_repairButton->setVisible(false);
		gui::Label* title = m_panel ? m_panel->getWidget<gui::Label>(base::String(m_panel->getName()) + "title") : nullptr;
		const char* owner = inventory->getOwner() ? inventory->getOwner()->getName() : "";
		char text[256];
		if(title && inventory->getType() == Inventory::SHOP) snprintf(text, sizeof(text), "Trading with %s", owner), title->setCaption(text);
		if(title && inventory->getType() == Inventory::LOOT) snprintf(text, sizeof(text), "Looting %s", owner), title->setCaption(text);
	}
	m_inventory = inventory;
	if(m_panel) m_panel->setVisible(inventory != nullptr);
}

void InventoryUI::hide() {
	if(m_panel) m_panel->setVisible(false);
	if(m_tooltip) m_tooltip->setVisible(false);
	// Dropping the clone loses no goods, as the dragged stack never left its slot.
	delete m_dragged;
	m_dragged = nullptr;
	m_dragSource = -1;
}

bool InventoryUI::isVisible() const { return m_panel && m_panel->isVisible(); }

void InventoryUI::refresh() {
	if(!m_slotList) return;
	for(int i = 0; i < m_slotList->getWidgetCount(); ++i) refreshSlot(i);
}

void InventoryUI::refreshSlot(int i) {
	gui::Widget* slot = getSlot(i);
	if(!slot) return;
	int n = m_inventory ? m_inventory->getSlotCount() : 0;
	Inventory::Stack none;
	// Both branches are lvalues of the same type, so the reference binds to the slot itself or to
	// the local empty stack, without a copy. Widgets past the last slot take the empty stack and
	// are hidden below.
	const Inventory::Stack& stack = i < n ? m_inventory->getSlot(i) : none;
	bool has = !stack.item.isNull();
	int capacity = has ? capacityOf(stack.item) : 0;
	gui::Icon* icon = gui::Widget::cast<gui::Icon>(slot->getTemplateWidget(0));
	gui::ProgressBar* bar = gui::Widget::cast<gui::ProgressBar>(slot->getTemplateWidget(1));
	if(icon) icon->setVisible(has);
	// An item of capacity 0 has no stack size, so there is no fill level to show.
	if(bar) bar->setVisible(has && capacity > 0);
	slot->setVisible(i < n);
	if(!has) return;
	if(icon) icon->setIcon(stack.item.get("icon").toString());
	if(bar && capacity >= 1) {
		bar->setRange(0, (float)capacity);
		bar->setValue((float)stack.count);
	}
}

void InventoryUI::setRepair(int amount) {
	if(!m_repairButton) return;
	// Repairs are offered only in a shop; elsewhere the amount becomes 0, which hides the button.
	if(getType() != Inventory::SHOP) amount = 0;
	m_repairButton->setVisible(amount > 0 && isVisible());
	char text[64];
	snprintf(text, sizeof(text), "Repair: %d", amount);
	m_repairButton->setCaption(text);
}

// Price of a stack of this panel's inventory, taken at the shop's position whichever side the shop
// is on. The inventory's own type picks "cost" for a shop and "sell" otherwise. With no shop on
// either side it is 0, so looting moves goods without payment.
int InventoryUI::getTradePrice(const Inventory::Stack& stack) const {
	if(!m_inventory || !m_linked || !m_linked->m_inventory) return 0;
	Inventory* shop = m_inventory->getType() == Inventory::SHOP ? m_inventory
	                : m_linked->m_inventory->getType() == Inventory::SHOP ? m_linked->m_inventory : nullptr;
	if(!shop) return 0;
	return m_inventory->getPrice(stack, flatPosition(shop->getOwner()));
}

// Moves a stack out of this panel's inventory into the linked one, into target if given, else
// wherever add finds room. The stack must be a slot of m_inventory and target one of the linked
// inventory, since a sale is undone by restoring those slots. True means that something moved.
bool InventoryUI::trade(Inventory::Stack& stack, Inventory::Stack* target) {
	if(!m_inventory || !m_linked || !m_linked->m_inventory || stack.item.isNull()) return false;
	Inventory* other = m_linked->m_inventory;
	bool selling = m_inventory->getType() != Inventory::SHOP && other->getType() == Inventory::SHOP;
	bool buying = m_inventory->getType() == Inventory::SHOP;
	// Gold is the currency, never goods: it neither comes from nor goes into a shop's hold
	if((buying || selling) && stack.item == Inventory::getGoldItem()) return false;
	int price = getTradePrice(stack);
	// Checked against the whole stack's price, before it is known how much will fit.
	if(buying && other->getGold() < price) return false;
	// Placing shrinks or empties the stack, so the original count is needed to work out what
	// moved.
	int before = stack.count;
	// Kept to call the sale off when the hold has no room for its gold
	std::vector<Inventory::Stack> sellerSlots, buyerSlots;
	if(selling) {
		sellerSlots = slotsOf(*m_inventory);
		buyerSlots = slotsOf(*other);
	}
	int placed;
	if(target) {
		if(target->item.isNull()) {
			*target = stack;
			stack = Inventory::Stack();
			placed = Inventory::ALL;
		} else if(!(target->item == stack.item) || !stack.item.get("stackable").toBool() || target->count >= capacityOf(stack.item)) {
			placed = Inventory::NONE;
		} else {
			// Summed in long long so that two large counts cannot overflow. With capacity 10, a
			// target of 7 and a stack of 5 give 12: the target becomes 10 and 2 stay behind.
			long long sum = (long long)target->count + stack.count;
			int cap = capacityOf(stack.item);
			target->count = (int)(sum < cap ? sum : cap);
			stack.count = (int)(sum - target->count);
			if(stack.count == 0) stack = Inventory::Stack();
			placed = stack.item.isNull() ? Inventory::ALL : Inventory::PART;
		}
	} else {
		placed = other->add(stack);
	}
	if(placed == Inventory::NONE) return false;
	// A stack that only partly fitted costs what was placed
	if(placed == Inventory::PART && before > 0) {
		// If 7 of 10 units fitted and a full stack of 10 costs 100, the moved stack of 7 is priced
		// at 70, before any gain for distance.
		Inventory::Stack moved{ stack.item, before - stack.count };
		price = getTradePrice(moved);
	}
	if(buying) other->removeGold(price);
	else if(selling && price > 0) {
		// The goods have already left, so a fully sold stack's empty slot can take the gold. Gold
		// that was partly placed is undone too, because the seller's slots are restored whole.
		int unplaced = m_inventory->addGold(price);
		if(unplaced > 0) {
			// Goods never leave without their price: both inventories go back as they were
			restoreSlots(*m_inventory, sellerSlots);
			restoreSlots(*other, buyerSlots);
			printf("The hold has no room for %d gold: the sale is called off\n", price);
			refresh();
			m_linked->refresh();
			return false;
		}
	}
	refresh();
	m_linked->refresh();
	return true;
}

bool InventoryUI::jettison(int index) {
	// A shop's goods cannot be thrown away, and other items only if their data sets "jettison".
	// The whole stack is destroyed.
	if(!m_inventory || index < 0 || index >= m_inventory->getSlotCount() || m_inventory->getType() == Inventory::SHOP) return false;
	Inventory::Stack& stack = m_inventory->getSlot(index);
	if(stack.item.isNull() || !stack.item.get("jettison").toBool()) return false;
	stack = Inventory::Stack();
	refreshSlot(index);
	return true;
}

// Tells whether a widget found under the mouse is an inventory slot by comparing it with this
// panel's first slot. The linked panel's slots must share its skin and size, or drops on them are
// ignored.
bool InventoryUI::isSlot(gui::Widget* w) const {
	gui::Widget* sample = getSlot(0);
	return w && sample && w->getSkin() == sample->getSkin() && w->getSize() == sample->getSize() && w->getTemplateWidgetCount() >= 2;
}

void InventoryUI::onEnter(gui::Widget* slot) {
	int index = slot->getIndex();
	if(!m_inventory || !m_tooltip || index < 0 || index >= m_inventory->getSlotCount()) return;
	const Inventory::Stack& stack = m_inventory->getSlot(index);
	if(stack.item.isNull()) return;
	char text[512];
	// The name is printed into a text of its own: it must outlive this statement
	base::String name = stack.item.get("name").toString();
	if(stack.count < 1) snprintf(text, sizeof(text), "%s", (const char*)name);
	else snprintf(text, sizeof(text), "%s  (%d / %d)", (const char*)name, stack.count, capacityOf(stack.item));
	int price = getTradePrice(stack);
	// With no shop to trade with, or a trade price of 0, the item's price without a trading place
	// is shown.
	if(price == 0) price = m_inventory->getPrice(stack, vec2());
	if(price > 0) {
		size_t length = strlen(text);
		// snprintf always ends the text within the buffer, so length is below 512 and at least the
		// terminator still fits. After a very long name the price is cut.
		snprintf(text + length, sizeof(text) - length, m_inventory->getType() == Inventory::SHOP ? "\nCost: %d" : "\nValue: %d", price);
	}
	if(gui::Label* label = m_tooltip->getWidget<gui::Label>(0u)) label->setCaption(text);
	if(gui::Label* description = m_tooltip->getWidget<gui::Label>(1u)) {
		const script::Variable& d = stack.item.get("description");
		description->setCaption(d.toBool() ? d.toString() : "");
		description->setVisible(d.toBool());
	}
	// Comes after the captions and the description's visibility are set, as both decide the size.
	// The tooltip is then made visible before onMove, which places only a visible one.
	fitTooltip(text);
	m_tooltip->setTangible(0);
	m_tooltip->setVisible(true);
	m_tooltip->raise();
	onMove(slot, Point(), 0);
}

void InventoryUI::fitTooltip(const char* text) {
	gui::Label* label = m_tooltip->getWidget<gui::Label>(0u);
	const gui::Skin* skin = label ? label->getSkin() : nullptr;
	if(!skin || !skin->font) return;
	// A name from a far town is long: its count would be cut off
	const int size = label->getFontSize() ? label->getFontSize() : (int)skin->fontSize;
	// The label stretches with the tooltip, so this difference stays the same at any width. With
	// margins of 10 and a text 230 wide, the tooltip needs 242, but it never goes below its
	// laid-out width unless the parent is narrower.
	const int margins = m_tooltip->getSize().x - label->getSize().x;
	int width = std::max(m_tooltipWidth, skin->font->getTextSize(text, size).x + margins + 2);
	if(gui::Widget* parent = m_tooltip->getParent()) width = std::min(width, parent->getSize().x);
	// The labels stretch with it, as they are anchored to both sides; the description wraps anew
	m_tooltip->setSize(width, m_tooltip->getSize().y);
	// and is as tall as its lines, the tooltip as tall as the description's foot and the margin below it
	int height = m_tooltipHeight;
	gui::Label* description = m_tooltip->getWidget<gui::Label>(1u);
	const gui::Skin* look = description ? description->getSkin() : nullptr;
	if(description && description->isVisible() && look && look->font) {
		const int lineSize = description->getFontSize() ? description->getFontSize() : (int)look->fontSize;
		const int lines = (int)description->getBreaks().size() + 1;
		// The margin under the description, from the laid-out sizes. For a tooltip 100 high with a
		// description at 40 that is 50 high, it is 10; five lines of 16 then make the tooltip 40 +
		// 80 + 10 = 130 high.
		const int below = m_tooltipHeight - description->getPosition().y - m_descriptionHeight;
		description->setSize(description->getSize().x, std::max(m_descriptionHeight, lines * look->font->getLineHeight(lineSize)));
		height = std::max(height, description->getPosition().y + description->getSize().y + below);
	}
	if(gui::Widget* parent = m_tooltip->getParent()) height = std::min(height, parent->getSize().y);
	m_tooltip->setSize(width, height);
}

void InventoryUI::onExit(gui::Widget*) {
	if(m_tooltip) m_tooltip->setVisible(false);
}

// Ignores its arguments and asks the root for the mouse, so onEnter and onDown can call it with
// placeholders to place the tooltip or the clone at once.
void InventoryUI::onMove(gui::Widget*, const Point&, int) {
	gui::Root* root = m_panel ? m_panel->getRoot() : nullptr;
	if(!root) return;
	Point mouse = root->getMousePosition();
	if(m_tooltip && m_tooltip->isVisible()) {
		Point p(mouse.x + 16, mouse.y + 16);
		gui::Widget* parent = m_tooltip->getParent();
		if(parent) {
			// At the right edge the tooltip slides back inside; at the bottom it flips above the
			// mouse. In a parent 600 high with the mouse at 580, a tooltip 100 high goes to 476.
			if(p.x + m_tooltip->getSize().x > parent->getSize().x) p.x = parent->getSize().x - m_tooltip->getSize().x;
			if(p.y + m_tooltip->getSize().y > parent->getSize().y) p.y = mouse.y - m_tooltip->getSize().y - 4;
		}
		m_tooltip->setPosition(p);
	}
	if(m_dragged) m_dragged->setPosition(mouse.x - m_dragged->getSize().x / 2, mouse.y - m_dragged->getSize().y / 2);
}

void InventoryUI::onDown(gui::Widget* slot, const Point&, int buttons) {
	if(m_tooltip) m_tooltip->setVisible(false);
	gui::Widget* icon = slot->getTemplateWidget(0);
	int index = slot->getIndex();
	if(!m_inventory || !icon || !icon->isVisible() || index >= m_inventory->getSlotCount()) return;
	gui::Root* root = slot->getRoot();
	if(buttons == 1 && root && !m_dragged) {
		m_dragged = slot->clone();
		m_dragged->setTangible(0);
		root->getRootWidget()->add(m_dragged);
		m_dragSource = index;
		onMove(slot, Point(), 0);
		// Only the widgets are hidden, so the slot looks empty during the drag; refreshSlot in
		// onUp brings them back from the stack.
		icon->setVisible(false);
		if(gui::Widget* bar = slot->getTemplateWidget(1)) bar->setVisible(false);
	} else if(buttons == 4 && m_linked && m_linked->isVisible()) {
		// Without a target slot, the linked inventory tops up stacks of the same item first and
		// then uses empty slots.
		if(trade(m_inventory->getSlot(index), nullptr)) {
			m_linked->m_inventory->notifyChanged();
			m_inventory->notifyChanged();
		}
	}
}

void InventoryUI::onUp(gui::Widget* slot, const Point&, int) {
	if(!m_dragged) return;
	gui::Root* root = slot->getRoot();
	int source = m_dragSource;
	// The clone goes before the lookup below, so it cannot be found in place of the slot under it,
	// and before the early return, so that no path leaves it behind.
	delete m_dragged;
	m_dragged = nullptr;
	m_dragSource = -1;
	if(!m_inventory || !root || source < 0 || source >= m_inventory->getSlotCount()) return;
	gui::Widget* target = root->getRootWidget()->getWidgetAt(root->getMousePosition(), gui::Widget::staticType(), false, false, true);
	// Hitting only the root widget counts as dropping outside every panel, which jettisons the
	// stack. Dropping on some other widget that is no slot, or back on the same slot, moves
	// nothing.
	if(target == root->getRootWidget()) target = nullptr;
	Inventory::Stack& stack = m_inventory->getSlot(source);
	if(target && target != slot && isSlot(target)) {
		int to = target->getIndex();
		if(target->getParent() == slot->getParent()) {
			if(to < m_inventory->getSlotCount()) {
				Inventory::Stack& dest = m_inventory->getSlot(to);
				bool moved = false;
				if(dest.item.isNull()) {
					dest = stack, stack = Inventory::Stack(), moved = true;
				} else if(dest.item == stack.item && stack.item.get("stackable").toBool() && dest.count < capacityOf(stack.item)) {
					long long sum = (long long)dest.count + stack.count;
					int cap = capacityOf(stack.item);
					dest.count = (int)(sum < cap ? sum : cap);
					stack.count = (int)(sum - dest.count);
					if(stack.count == 0) stack = Inventory::Stack();
					moved = true;
				}
				// Reached when the items differ, the item does not stack, or the destination is
				// already full: the two slots trade places.
				if(!moved) std::swap(dest, stack);
				refreshSlot(to);
			}
		} else if(m_linked && m_linked->m_slotList && target->getParent() == m_linked->m_slotList && m_linked->m_inventory &&
		          to < m_linked->m_inventory->getSlotCount()) {
			if(trade(stack, &m_linked->m_inventory->getSlot(to))) m_linked->m_inventory->notifyChanged();
		}
	} else if(!target) {
		jettison(source);
	}
	// Needed on every outcome, including a refused trade or jettison, because onDown hid this
	// slot's icon and bar.
	refreshSlot(source);
	m_inventory->notifyChanged();
}
