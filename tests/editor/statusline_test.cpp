#include "editor/statusline.h"
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Every byte 7 pixels wide: rows of a known number of characters
std::string fit(const std::string& line, int characters, int rows) {
	Delegate<int(const char*)> width;
	width.bind([](const char* text) { return (int)strlen(text) * 7; });
	return editor::StatusLine::fit(line.c_str(), characters * 7, rows, width).str();
}

const std::string DOUBT = "Error: Wrote 'data/scratch/B/same_1.png', but a crash may undo it: cannot sync the folder 'data/scratch/B/': Input/output error";

}

// What happened and why stay in the window, however long the paths: the paths go to their names
// first, then the words between the outcome and the reason
TEST(StatusLine, KeepsTheOutcomeAndTheReason) {
	const std::string deep = "/tmp/assets/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
	const std::string changed = "Warning: data/particles/cannon.pt changed on disk since it was read; the editor shows it as it was read, and Save asks before writing over the change";
	struct Case {
		std::string line;
		int characters, rows;
		std::string shown;
	} cases[] = {
		{ DOUBT, 130, 1, DOUBT },
		{ DOUBT, 80, 2, "Error: Wrote 'data/scratch/B/same_1.png', but a crash may undo it: cannot sync\nthe folder 'data/scratch/B/': Input/output error" },
		{ DOUBT, 100, 1, "Error: Wrote 'same_1.png', but a crash may undo it: cannot sync the folder 'B/': Input/output error" },
		{ DOUBT, 75, 1, "Error: Wrote 'same_1.png', but a crash may undo it: ... Input/output error" },
		{ DOUBT, 40, 2, "Error: Wrote 'same_1.png', but a crash\nmay undo it: ... Input/output error" },
		{ "Error: Cannot copy " + deep + "fire.pt -> " + deep + "fire_1.pt: Too many open files", 75, 1,
			"Error: Cannot copy fire.pt -> fire_1.pt: Too many open files" },
		{ changed, 70, 1, "Warning: cannon.pt changed on disk since it was read; ... the change" },
		{ changed, 60, 1, "Warning: cannon.pt changed on disk since it was read;..." },
		{ "Saved " + deep + "cannon.pt", 60, 1, "Saved cannon.pt" },
		// A name wider than the row loses its middle
		{ "Error: Cannot duplicate " + std::string(250, 'a') + ".png: the name is too long", 60, 1,
			"Error: Cannot duplicate aaaaaa...a.png: the name is too long" },
		{ "Error: Cannot duplicate " + std::string(250, 'a') + ".png: the name is too long", 60, 2,
			"Error: Cannot duplicate\naaaaaaaaaaaaaaaaaa...aaaaaaaaaaaaa.png: the name is too long" },
		// Too narrow for the outcome: as much of it as fits
		{ DOUBT, 40, 1, "Error: Wrote 'same_1.png', but a cras..." },
		{ DOUBT, 2, 1, "..." },
	};
	for(const Case& c: cases) {
		SCOPED_TRACE(c.line + " in " + std::to_string(c.rows) + " x " + std::to_string(c.characters));
		EXPECT_EQ(fit(c.line, c.characters, c.rows), c.shown);
	}
}

// A word with a slash is a path only when it looks like one: the reason "Input/output error" and a
// quoted "/" stay as they are
TEST(StatusLine, NamesOnlyShortensPaths) {
	struct {
		const char* line;
		const char* named;
	} cases[] = {
		{ "Error: Cannot rename x.png: names may not contain '/'", "Error: Cannot rename x.png: names may not contain '/'" },
		{ "cannot sync the folder 'data/a b/': Input/output error", "cannot sync the folder 'a b/': Input/output error" },
		{ "Copy data/scratch/A/same.png -> data/scratch/B/same.png", "Copy same.png -> same.png" },
		{ "Error: Cannot open /tmp/x: Permission denied", "Error: Cannot open x: Permission denied" },
		{ "Wrote 'data/it's.pt', but", "Wrote 'it's.pt', but" },
		{ "Unsaved changes to data/cannon.pt", "Unsaved changes to cannon.pt" },
	};
	for(const auto& c: cases) EXPECT_EQ(std::string(editor::StatusLine::namesOnly(c.line).str()), c.named) << c.line;
}
