// The chart's town markers have room for every town name the game ships
#include "printed.h"
#include "glfixture.h"
#include <base/gui/font.h>
#include <base/gui/label.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

TEST_F(GLTest, TownMarkersHoldEveryShippedTownName) {
	gui::Root root(948, 533);
	captureOutput();
	root.load(SAIL_SOURCE_DIR "/data/gui.xml", nullptr, gui::Root::LOAD_ALL & ~gui::Root::LOAD_WIDGETS);
	capturedOutput();
	gui::Widget* marker = root.createWidget("townmarker", nullptr, nullptr, false);
	ASSERT_TRUE(marker);
	gui::Label* text = marker->getTemplateWidget<gui::Label>("_text");
	ASSERT_TRUE(text && text->getSkin() && text->getSkin()->font);
	// Longer names than these end in dots rather than being cut
	EXPECT_TRUE(text->getEllipsis());
	const gui::Skin* skin = text->getSkin();
	FILE* file = fopen(SAIL_SOURCE_DIR "/data/towns.def", "r");
	ASSERT_TRUE(file);
	char line[256];
	int names = 0;
	while(fgets(line, sizeof(line), file)) {
		line[strcspn(line, "\r\n")] = 0;
		if(!line[0]) continue;
		++names;
		EXPECT_LE(skin->font->getTextSize(line, skin->fontSize).x, text->getSize().x - 2 * skin->getStateRecord(0).textPos.x) << line;
	}
	fclose(file);
	EXPECT_GT(names, 0);
	delete marker;
}
