#pragma once

#include "inventory.h"
#include <base/point.h>

namespace gui { class Widget; class Button; class Root; }

/// One inventory shown in a panel of slot widgets: icons, fill bars, a tooltip, drag and drop
/// between the panel and its linked partner (buying, selling, looting), throwing goods overboard
/// and a repair offer.
class InventoryUI {
	public:
	explicit InventoryUI(gui::Widget* panel);
	InventoryUI(const InventoryUI&) = delete;
	InventoryUI& operator=(const InventoryUI&) = delete;

	void link(InventoryUI* other);
	void show(Inventory* inventory);
	void hide();
	bool isVisible() const;
	void refresh();
	void setRepair(int amount);
	int getType() const { return m_inventory ? m_inventory->getType() : -1; }
	Inventory* getInventory() const { return m_inventory; }
	gui::Widget* getPanel() const { return m_panel; }
	gui::Widget* getSlot(int index) const;
	int getTradePrice(const Inventory::Stack& stack) const;

	/// Moves a stack of this panel's inventory into the linked one, paying for it; with a target slot
	/// it merges into that slot only. False when nothing moved.
	bool trade(Inventory::Stack& stack, Inventory::Stack* target);
	/// Drops the stack of a slot outside every widget: thrown overboard when allowed.
	bool jettison(int slot);

	private:
	void setupEvents();
	void refreshSlot(int index);
	bool isSlot(gui::Widget* w) const;
	void onEnter(gui::Widget* slot);
	void onExit(gui::Widget* slot);
	void onMove(gui::Widget* slot, const Point& p, int buttons);
	void onDown(gui::Widget* slot, const Point& p, int buttons);
	void onUp(gui::Widget* slot, const Point& p, int buttons);
	/// Widens the tooltip to its longest line and heightens it to the description's lines, within its
	/// parent; never below its size as laid out
	void fitTooltip(const char* text);

	Inventory* m_inventory;
	gui::Widget* m_panel;
	gui::Widget* m_slotList;
	gui::Widget* m_tooltip;
	gui::Widget* m_dragged;
	gui::Button* m_repairButton;
	InventoryUI* m_linked;
	int m_dragSource;
	int m_tooltipWidth, m_tooltipHeight, m_descriptionHeight;
};
