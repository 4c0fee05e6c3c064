#pragma once

#include "editor/statusline.h"
#include <base/gui/font.h>
#include <base/gui/skin.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

/// What a status line shows, its rows joined by spaces; each row is checked to fit the label, and
/// the rows to fit its height
inline std::string shownStatus(const editor::StatusLine* line) {
	if(!line || !line->getSkin() || !line->getSkin()->font) return "";
	const gui::Font* font = line->getSkin()->font;
	const int size = line->getFontSize() ? line->getFontSize() : (int)line->getSkin()->fontSize;
	const int room = line->getSize().x - 2 * line->getSkin()->getStateRecord(0).textPos.x;
	std::istringstream rows(line->getShown());
	std::string joined;
	int count = 0;
	for(std::string row; std::getline(rows, row); ++count) {
		EXPECT_LE(font->getTextSize(row.c_str(), size).x, room) << "'" << row << "' is wider than the status line";
		joined += (joined.empty() ? "" : " ") + row;
	}
	EXPECT_LE(count * font->getTextSize("X", size).y, line->getSize().y) << "'" << line->getShown() << "' has more rows than the status line";
	return joined;
}
