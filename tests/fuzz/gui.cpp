// GUI layouts: fonts, skins, generated images, icon lists, templates and widget trees read into a
// fresh root, then clicked, typed at and drawn, so the widgets the file made run as a player meets them
#include "fuzzsupport.h"
#include <base/gui/root.h>
#include <base/input.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
	fuzz::quiet();
	fuzz::openGL();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::string text = fuzz::text(data, size);
	gui::Root* root = new gui::Root(320, 240);
	root->loadFromString(text.c_str());
	// A press and a drag on a coarse grid, a wheel turn and a few keys reach most widgets' handlers
	for(int y = 8; y < 240; y += 40) {
		for(int x = 8; x < 320; x += 40) {
			root->mouseEvent(Point(x, y), 0, 0);
			root->mouseEvent(Point(x, y), 1, 0);
			root->mouseEvent(Point(x + 13, y + 7), 1, 1);
			root->mouseEvent(Point(x + 13, y + 7), 0, -1);
		}
	}
	const int keys[] = { base::KEY_TAB, base::KEY_A, base::KEY_LEFT, base::KEY_BACKSPACE, base::KEY_DOWN, base::KEY_RETURN };
	for(int key : keys) root->keyEvent(key, key == base::KEY_A ? 'a' : 0);
	root->resize(200, 120);
	root->draw(Point(64, 64));
	delete root;
	return 0;
}
