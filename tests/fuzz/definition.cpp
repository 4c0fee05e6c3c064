// Game definition files (items, ships, towns): script text run into the game data, the items stocked,
// priced and taken out of inventories as a shop's restocking and a sale would, and the numbers
// brought into range as the game reads them; the same bytes read as a town-name list
#include "datafile.h"
#include "fuzzsupport.h"
#include "inventory.h"
#include "townnames.h"
#include <base/script/script.h>
#include <base/script/variable.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	script::Variable game;
	game.makeObject();
	{
		script::Script s;
		s.compile(fuzz::text(data, size).c_str());
		s.run(game);
	}
	const script::Variable& items = game.get("items");
	Inventory::setItemTable(items);
	Inventory shop(nullptr, Inventory::SHOP);
	Inventory hold(nullptr, Inventory::PLAYER);
	int n = 0;
	for(const script::Variable::Entry& entry : items) {
		if(++n > 16) break;
		const script::Variable& item = *entry.value;
		if(!item.isObject()) continue;
		shop.addRandom(item, item.get("quantity"), true);
		shop.addItem(item);
		for(int i = 0; i < shop.getSlotCount(); ++i) shop.getPrice(shop.getSlot(i), vec2(100, 100));
		hold.addItem(item);
		hold.removeItem(item, hold.getCount(item) / 2 + 1);
		shop.removeItem(item, 7);
	}
	Inventory::setItemTable(script::Variable());
	// Inventories are tried on the values as read, which the console can set at any time too
	checkDefinitions(game, "fuzz.def");
	readTownNames((const char*)data, size, "towns.def");
	getTownNames().clear();
	fuzz::releaseScriptValues(game);
	return 0;
}
