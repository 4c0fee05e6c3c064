/*
 * Checks how a skin stores one record per widget state: how many records it holds, which ones were
 * set by a caller, and which record fills a slot nobody set. Most tests give each record its own
 * rect.x, so reading x back tells where a slot's contents came from. Several start from Skin(0)
 * and let setState grow the list to 4 or 8.
 */
#include "printed.h"
#include <base/gui/skin.h>
#include <gtest/gtest.h>

using gui::Skin;

namespace {
Skin::State record(int x, unsigned fore = 0xff000000) {
	Skin::State s;
	s.rect = Rect(x, 0, 4, 4);
	s.border = { 1, 2, 3, 4 };
	s.foreColour = fore;
	s.backColour = 0x80ffffff;
	s.textPos = Point(1, 1);
	return s;
}
}

TEST(Skin, ConstructedRecordsHaveDefaults) {
	Skin skin(4);
	EXPECT_EQ(skin.getStateCount(), 4);
	EXPECT_EQ(skin.image, -1);
	EXPECT_EQ(skin.fontAlign, 5);
	EXPECT_EQ(skin.getFontSize(), 0u);
	EXPECT_EQ(skin.getState(0).foreColour, 0xffffffffu);
	EXPECT_EQ(skin.getState(0).backColour, 0xffffffffu);
	EXPECT_EQ(Skin(0).getStateCount(), 0);
}

TEST(Skin, PressedStateOnEmptySkinFillsAllFour) {
	Skin skin(0);
	skin.setState(2, record(8));
	ASSERT_EQ(skin.getStateCount(), 4);
	EXPECT_FALSE(skin.isStateDefined(0));
	// Only slot 2 was set, yet all four read x = 8: a filled slot holds usable contents but still
	// counts as undefined.
	for(int i = 0; i < 4; ++i) EXPECT_EQ(skin.getStateRecord(i).rect, Rect(8, 0, 4, 4)) << i;
}

TEST(Skin, SelectedHighlightGrowsToEightAndFillsFromTheirSources) {
	Skin skin(4);
	skin.setState(0, record(0));
	skin.setState(3, record(30));
	skin.setState(5, record(50));
	ASSERT_EQ(skin.getStateCount(), 8);
	int expected[8] = { 0, 0, 0, 30, 0, 50, 0, 30 };	// 4 from 0, 6 from 4, 7 from 3
	for(int i = 0; i < 8; ++i) EXPECT_EQ(skin.getStateRecord(i).rect.x, expected[i]) << i;
}

TEST(Skin, SelectedPressedCopiesSelectedNormalAfterItIsFilled) {
	Skin skin(0);
	skin.setState(0, record(0));
	skin.setState(4, record(40));
	EXPECT_EQ(skin.getStateRecord(5).rect.x, 40);
	EXPECT_EQ(skin.getStateRecord(6).rect.x, 40);
	// State 3 was never set and took x = 0 from state 0, so 7, which follows 3, reads 0 and not
	// 40.
	EXPECT_EQ(skin.getStateRecord(7).rect.x, 0);
}

TEST(Skin, ShrinkingDropsSelectedStatesAndTheirDefinitions) {
	Skin skin(0);
	for(int i = 0; i < 8; ++i) skin.setState(i, record(i * 10));
	skin.setStateCount(4);
	ASSERT_EQ(skin.getStateCount(), 4);
	for(int i = 0; i < 4; ++i) EXPECT_EQ(skin.getStateRecord(i).rect.x, i * 10);
	EXPECT_FALSE(skin.isStateDefined(5));
	skin.setStateCount(8);
	EXPECT_EQ(skin.getStateRecord(5).rect.x, 0);	// a grown record is a default one
	// Record 0 also has x = 0, but its foreColour is 0xff000000; the white here rules out a copy
	// of it.
	EXPECT_EQ(skin.getStateRecord(5).foreColour, 0xffffffffu);
}

TEST(Skin, BadStateCountsChangeNothing) {
	Skin skin(0);
	skin.setState(1, record(10));
	captureOutput();
	skin.setStateCount(3);
	skin.setState(9, record(90));
	std::string out = capturedOutput();
	EXPECT_EQ(out, "Error: count 3\nError: skin state 9\n");
	EXPECT_EQ(skin.getStateCount(), 4);
	// Unlike 3, a count of 0 is not refused but becomes 1.
	skin.setStateCount(0);
	EXPECT_EQ(skin.getStateCount(), 1);
	EXPECT_FALSE(skin.isStateDefined(1));
}

TEST(Skin, WidgetStateChoosesRecordByCount) {
	Skin four(0), eight(0), one(1);
	for(int i = 0; i < 4; ++i) four.setState(i, record(i));
	for(int i = 0; i < 8; ++i) eight.setState(i, record(i));
	one.setState(0, record(7));
	for(int s = 0; s < 8; ++s) {
		EXPECT_EQ(four.getState(s).rect.x, s & 3) << s;
		EXPECT_EQ(eight.getState(s).rect.x, s) << s;
		EXPECT_EQ(one.getState(s).rect.x, 7) << s;
	}
	EXPECT_EQ(four.getState(6).rect.x, 2);
}

TEST(Skin, CopyIsDeep) {
	Skin a(0);
	a.setState(1, record(10));
	a.fontSize = 12;
	a.image = 3;
	Skin b(a);
	b.getStateRecord(1).rect.x = 99;
	EXPECT_EQ(a.getStateRecord(1).rect.x, 10);
	EXPECT_EQ(b.fontSize, 12u);
	EXPECT_EQ(b.image, 3);
	EXPECT_TRUE(b.isStateDefined(1));
	// Starts with eight records, so the assignment has to replace the count as well as the
	// contents.
	Skin c(8);
	c = a;
	EXPECT_EQ(c.getStateCount(), 4);
}
