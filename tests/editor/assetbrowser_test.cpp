#include "editor/assetbrowser.h"
#include "editor/sceneeditor.h"
#include "editor/statuslineshown.h"
#include "printed.h"
#include "support/allocations.h"
#include "support/syscallhooks.h"
#include "glfixture.h"
#include <base/framebuffer.h>
#include <base/gamestate.h>
#include <base/resources.h>
#include <base/gui/button.h>
#include <base/gui/iconlist.h>
#include <base/gui/label.h>
#include <base/gui/popup.h>
#include <base/gui/root.h>
#include <base/gui/textbox.h>
#include <base/gui/window.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class AssetBrowserTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		ASSERT_TRUE(getcwd(previous, sizeof(previous)));
		ASSERT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		hub = new base::Resources();
		hub->addPath("data");
		hub->shaders.addPath("data/shaders");
		hub->loadResourceFile("data/compositor.xml");
		state = new base::GameState(true);
		editor = new editor::SceneEditor();
		state->addComponent(editor);
		std::string out = printed([&] { editor->setActive(true); });
		EXPECT_EQ(out.find("rror"), std::string::npos) << out;
		browser = editor->getTool<editor::AssetBrowser>();
		ASSERT_TRUE(browser);
		char scratchName[] = "/tmp/assetsXXXXXX";
		ASSERT_TRUE(mkdtemp(scratchName));
		scratch = std::string(scratchName) + "/";
	}
	void TearDown() override {
		delete state;
		delete hub;
		if(!scratch.empty()) {
			EXPECT_EQ(system(("rm -rf '" + scratch + "'").c_str()), 0);
		}
		EXPECT_EQ(chdir(previous), 0);
		GLTest::TearDown();
	}
	void write(const std::string& name, const std::string& text) {
		std::ofstream(scratch + name, std::ios::binary) << text;
	}
	std::string read(const std::string& name) {
		std::ifstream in(scratch + name, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	bool exists(const std::string& name) {
		struct stat s;
		return lstat((scratch + name).c_str(), &s) == 0;
	}
	/// Captions of the grid in order
	std::vector<std::string> captions() {
		std::vector<std::string> list;
		for(gui::Widget* w : *browser->getItems()) list.push_back(gui::Widget::cast<gui::Button>(w)->getCaption());
		return list;
	}
	/// Runs an action with standard output captured
	template<class F> std::string quiet(F action) { return printed(action); }
	/// What the window's status line shows
	std::string status() { return browser->getWindow()->getWidget<gui::Label>("status")->getCaption(); }
	/// The browser over the scratch folder, shown
	void browseScratch() {
		quiet([&] {
			browser->show();
			browser->setRootPath(scratch.c_str());
			browser->setFolder("");
		});
	}

	char previous[1024];
	base::Resources* hub = nullptr;
	base::GameState* state = nullptr;
	editor::SceneEditor* editor = nullptr;
	editor::AssetBrowser* browser = nullptr;
	std::string scratch;
};

}

TEST(AssetBrowserMatch, WildcardsAsTheFilterUsesThem) {
	struct { const char* text; const char* pattern; bool match; } cases[] = {
		{ "cab.png", "*ab*", true }, { "abc", "*ab*", true }, { "aab", "*ab*", false },
		{ "fire.pt", "f?re*", true }, { "fire.pt", "*.png", false }, { "", "*", true }, { "", "?", false },
		{ "Ship.qmf", "*ship*", false }, { "a.b.c", "*.c", true }, { "zeta", "*?eta*", true }, { "beta.qmf", "*?eta*", true },
		{ "eta", "*?eta*", false },
	};
	for(const auto& c : cases) EXPECT_EQ(editor::AssetBrowser::wildcardMatch(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(AssetBrowserNames, EntryNamesAndFoldersThatLeaveTheFolderAreRefused) {
	for(const char* bad : { "", "/etc/passwd", "..", ".", "a/b", "../x.pt", "sub/../../x" }) {
		EXPECT_TRUE(editor::AssetBrowser::checkName(bad)) << bad;
	}
	EXPECT_TRUE(editor::AssetBrowser::checkName(nullptr));
	// Whole names up to the system's limit
	EXPECT_FALSE(editor::AssetBrowser::checkName(std::string(255, 'a').c_str()));
	EXPECT_TRUE(editor::AssetBrowser::checkName(std::string(256, 'a').c_str()));
	// or up to the folder's own, when it is named
	size_t limit = (size_t)pathconf("/tmp", _PC_NAME_MAX);
	EXPECT_FALSE(editor::AssetBrowser::checkName(std::string(limit, 'a').c_str(), "/tmp"));
	EXPECT_STREQ(editor::AssetBrowser::checkNewName(std::string(limit + 1, 'a').c_str(), "/tmp"), "the name is too long");
	for(const char* good : { "fire.pt", "x_12.pt", "..hidden", "a..b", ".pt" }) EXPECT_FALSE(editor::AssetBrowser::checkName(good)) << good;
	// A file is not renamed out of sight, nor to a name that shows as another: hidden and blank names,
	// and names that begin or end with white space, are refused
	for(const char* bad : { ".pt", ".hidden", "..x", " ", "\t  ", "", "a/b", " x.pt", "hit.pt ", "x.pt\t", "\nx" }) {
		EXPECT_TRUE(editor::AssetBrowser::checkNewName(bad)) << bad;
	}
	for(const char* good : { "fire.pt", "a b", "x.", "a\tb.pt" }) EXPECT_FALSE(editor::AssetBrowser::checkNewName(good)) << good;
	for(const char* bad : { "/tmp/", "../", "models/../../", "a//", "./" }) EXPECT_TRUE(editor::AssetBrowser::checkFolder(bad)) << bad;
	for(const char* good : { "", "models/", "a/b/" }) EXPECT_FALSE(editor::AssetBrowser::checkFolder(good)) << good;
}

TEST_F(AssetBrowserTest, ListsFoldersFirstWithoutHiddenEntriesAndFiltersNames) {
	ASSERT_EQ(mkdir((scratch + "zeta").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((scratch + ".git").c_str(), 0755), 0);
	write("Alpha.png", "x");
	write("beta.qmf", "x");
	write(".hidden.pt", "x");
	write("cab.pt", "x");
	browseScratch();
	EXPECT_EQ(captions(), (std::vector<std::string>{ "zeta", "Alpha.png", "beta.qmf", "cab.pt" }));
	gui::Button* image = gui::Widget::cast<gui::Button>(browser->findItem("Alpha.png"));
	ASSERT_TRUE(image && image->getIconList());
	EXPECT_EQ(image->getIcon(), image->getIconList()->getIconIndex("image"));
	gui::Button* folder = gui::Widget::cast<gui::Button>(browser->findItem("zeta"));
	EXPECT_EQ(folder->getIcon(), folder->getIconList()->getIconIndex("folder"));
	gui::Button* effect = gui::Widget::cast<gui::Button>(browser->findItem("cab.pt"));
	EXPECT_EQ(effect->getIcon(), effect->getIconList()->getIconIndex("effect"));

	gui::Textbox* filter = browser->getWindow()->getWidget<gui::Textbox>("filter");
	ASSERT_TRUE(filter);
	filter->setText("ab");
	browser->refreshItems();
	EXPECT_EQ(captions(), (std::vector<std::string>{ "cab.pt" }));
	filter->setText("?eta");
	browser->refreshItems();
	EXPECT_EQ(captions(), (std::vector<std::string>{ "zeta", "beta.qmf" }));
	filter->setText("");
	browser->refreshItems();
	EXPECT_EQ(captions().size(), 4u);

	// A folder opens with a click on its item; the "Root" crumb leads back
	folder = gui::Widget::cast<gui::Button>(browser->findItem("zeta"));
	folder->eventPressed(folder);
	EXPECT_STREQ(browser->getFolder(), "zeta/");
	EXPECT_TRUE(captions().empty());
	gui::Widget* crumbs = browser->getBreadcrumbs();
	ASSERT_EQ(crumbs->getWidgetCount(), 3);	// Root > zeta
	gui::Button* root = crumbs->getWidget<gui::Button>(0u);
	EXPECT_STREQ(root->getCaption(), "Root");
	root->eventPressed(root);
	EXPECT_STREQ(browser->getFolder(), "");
	EXPECT_EQ(crumbs->getWidgetCount(), 1);

	// A path out of the root is not opened
	std::string out = quiet([&] { EXPECT_FALSE(browser->setFolder("../")); });
	EXPECT_NE(out.find("Error"), std::string::npos);
	EXPECT_STREQ(browser->getFolder(), "");
}

TEST_F(AssetBrowserTest, DuplicatesGetFreeNumberedNamesAndNeverReplaceAFile) {
	write("x_12.pt", "twelve");
	write("fire.pt", "fire");
	write("fire_1.pt", "taken");
	browseScratch();
	std::string out = quiet([&] { EXPECT_TRUE(browser->duplicateFile("x_12.pt")); });
	EXPECT_EQ(read("x_12_1.pt"), "twelve");
	EXPECT_NE(out.find("Copy " + scratch + "x_12.pt -> " + scratch + "x_12_1.pt"), std::string::npos) << out;
	// fire_1 exists, so the copy of fire is fire_2; a copy of fire_2 looks for fire_1 first
	quiet([&] { EXPECT_TRUE(browser->duplicateFile("fire.pt")); });
	EXPECT_EQ(read("fire_1.pt"), "taken");
	EXPECT_EQ(read("fire_2.pt"), "fire");
	EXPECT_EQ(std::string(browser->makeUniqueName("fire_2.pt", "").str()), scratch + "fire_3.pt");
	EXPECT_EQ(std::string(browser->makeUniqueName("fire_9.pt", "").str()), scratch + "fire_9.pt");
	EXPECT_EQ(std::string(browser->makeUniqueName("noext", "").str()), scratch + "noext");
	std::vector<std::string> names = captions();
	EXPECT_NE(std::find(names.begin(), names.end(), "fire_2.pt"), names.end());

	// A dangling link is an entry too: its name is not taken over
	ASSERT_EQ(symlink("/nonexistent", (scratch + "fire_3.pt").c_str()), 0);
	quiet([&] { EXPECT_TRUE(browser->duplicateFile("fire.pt")); });
	EXPECT_EQ(read("fire_4.pt"), "fire");
}

TEST_F(AssetBrowserTest, FileActionsRefuseNamesOutsideTheFolderAndAnythingButRegularFiles) {
	ASSERT_EQ(mkdir((scratch + "sub").c_str(), 0755), 0);
	write("sub/keep.pt", "keep");
	write("a.pt", "a");
	write("b.pt", "b");
	browseScratch();
	// Names leaving the folder, and folders, for each action
	for(const char* bad : { "", "..", "/etc/hostname", "../a.pt", "sub/keep.pt", "sub" }) {
		std::string out = quiet([&] {
			EXPECT_FALSE(browser->deleteFile(bad)) << bad;
			EXPECT_FALSE(browser->duplicateFile(bad)) << bad;
			EXPECT_FALSE(browser->renameFile(bad, "c.pt")) << bad;
			EXPECT_FALSE(browser->renameFile("a.pt", bad)) << bad;
		});
		EXPECT_EQ(out.find("Deleted"), std::string::npos) << out;
		EXPECT_EQ(out.find("Copy"), std::string::npos) << out;
		EXPECT_EQ(out.find("Rename "), std::string::npos) << out;
		EXPECT_NE(out.find("Error: "), std::string::npos) << bad;
	}
	EXPECT_TRUE(exists("sub/keep.pt"));
	EXPECT_EQ(read("a.pt"), "a");
	EXPECT_FALSE(exists("c.pt"));

	// A rename onto an existing file is refused and said so; both files stay
	std::string out = quiet([&] { EXPECT_FALSE(browser->renameFile("a.pt", "b.pt")); });
	EXPECT_NE(out.find("already exists"), std::string::npos) << out;
	EXPECT_EQ(read("a.pt"), "a");
	EXPECT_EQ(read("b.pt"), "b");
	// A missing file is a failure, not a success
	out = quiet([&] { EXPECT_FALSE(browser->deleteFile("gone.pt")); });
	EXPECT_EQ(out.find("Deleted"), std::string::npos);
	out = quiet([&] { EXPECT_TRUE(browser->renameFile("a.pt", "c.pt")); });
	EXPECT_NE(out.find("Rename " + scratch + "a.pt -> " + scratch + "c.pt"), std::string::npos) << out;
	EXPECT_EQ(read("c.pt"), "a");
	EXPECT_FALSE(exists("a.pt"));

	// A folder reached through a link out of the root is no place for file actions
	std::string outside = scratch.substr(0, scratch.size() - 1) + "_outside/";
	ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
	std::ofstream(outside + "victim.pt") << "v";
	ASSERT_EQ(symlink(outside.c_str(), (scratch + "link").c_str()), 0);
	quiet([&] {
		browser->setFolder("link/");
		EXPECT_FALSE(browser->deleteFile("victim.pt"));
		EXPECT_TRUE(browser->newParticleFile().empty());
	});
	struct stat s;
	EXPECT_EQ(stat((outside + "victim.pt").c_str(), &s), 0);
	EXPECT_NE(stat((outside + "particles.pt").c_str(), &s), 0);
	EXPECT_EQ(system(("rm -rf '" + outside + "'").c_str()), 0);
}

TEST_F(AssetBrowserTest, DeleteAsksFirstAndNewParticleFilesAreNumbered) {
	write("old.pt", "x");
	browseScratch();
	gui::Widget* item = browser->findItem("old.pt");
	ASSERT_TRUE(item);
	// Right click, then the menu's "Delete": only the question shows
	quiet([&] { browser->onItemRelease(item, Point(5, 5), 4); });
	gui::Popup* menu = browser->getContextMenu();
	ASSERT_TRUE(menu && menu->isVisible());
	gui::Button* del = menu->getWidget<gui::Button>("delete");
	ASSERT_TRUE(del);
	quiet([&] { del->eventPressed(del); });
	EXPECT_FALSE(menu->isVisible());
	EXPECT_TRUE(exists("old.pt"));
	gui::Widget* confirm = browser->getConfirm();
	ASSERT_TRUE(confirm && confirm->isVisible());
	EXPECT_NE(std::string(confirm->getWidget<gui::Label>("confirmtext")->getCaption()).find("old.pt"), std::string::npos);
	gui::Button* no = confirm->getWidget<gui::Button>("confirmno");
	no->eventPressed(no);
	EXPECT_TRUE(exists("old.pt"));
	EXPECT_FALSE(confirm->isVisible());

	browser->askDelete("old.pt");
	gui::Button* yes = confirm->getWidget<gui::Button>("confirmyes");
	std::string out = quiet([&] { yes->eventPressed(yes); });
	EXPECT_FALSE(exists("old.pt"));
	EXPECT_NE(out.find("Deleted"), std::string::npos);
	EXPECT_FALSE(browser->findItem("old.pt"));

	out = quiet([&] {
		EXPECT_EQ(std::string(browser->newParticleFile().str()), scratch + "particles.pt");
		EXPECT_EQ(std::string(browser->newParticleFile().str()), scratch + "particles_1.pt");
	});
	EXPECT_NE(out.find("New file: " + scratch + "particles_1.pt"), std::string::npos);
	EXPECT_EQ(read("particles.pt"), "system = { emitters = [] }");
	EXPECT_TRUE(browser->findItem("particles_1.pt"));
}

// The file actions are not offered on a folder, and a delete that cannot be done is refused before
// the question
TEST_F(AssetBrowserTest, FoldersAreOfferedNoFileActions) {
	write("old.pt", "x");
	ASSERT_EQ(mkdir((scratch + "fx").c_str(), 0755), 0);
	browseScratch();
	gui::Popup* menu = browser->getContextMenu();
	ASSERT_TRUE(menu);
	auto offered = [&](const char* name) {
		quiet([&] { browser->onItemRelease(browser->findItem(name), Point(5, 5), 4); });
		EXPECT_TRUE(menu->isVisible()) << name;
		std::string shown;
		for(const char* action: { "open", "rename", "duplicate", "delete" }) {
			gui::Widget* entry = menu->getWidget<gui::Widget>(action);
			if(entry && entry->isEnabled()) shown += std::string(shown.empty() ? "" : " ") + action;
		}
		menu->hide();
		return shown;
	};
	EXPECT_EQ(offered("fx"), "open");
	EXPECT_EQ(offered("old.pt"), "open rename duplicate delete");
	std::string out = quiet([&] { browser->askDelete("fx"); });
	EXPECT_EQ(out, "Error: Cannot delete " + scratch + "fx: not a regular file\n");
	EXPECT_FALSE(browser->getConfirm()->isVisible());
	struct stat st;
	EXPECT_EQ(stat((scratch + "fx").c_str(), &st), 0);
}

// The grid listed anew after a rename or a delete puts another file under the still pointer: the
// highlight stays on the renamed file, or on none after a delete, until the pointer moves
TEST_F(AssetBrowserTest, TheHighlightStaysOnTheRenamedFile) {
	for(const char* name: { "b.pt", "c.pt", "e.pt" }) write(name, "x");
	browseScratch();
	gui::Root* gui = editor->getGUI();
	gui->resize(1024, 768);
	auto point = [&](const char* name) { return browser->findItem(name)->getAbsoluteRect().position() + Point(20, 20); };
	Point at = point("b.pt");
	gui->mouseEvent(at, 0, 0);
	ASSERT_EQ(gui->getHoverWidget(), browser->findItem("b.pt"));
	quiet([&] { EXPECT_TRUE(browser->renameFile("b.pt", "d.pt")); });
	// c.pt now lies under the pointer: steps without a move keep the highlight on d.pt
	for(int step = 0; step < 2; ++step) {
		gui->mouseEvent(at, 0, 0);
		browser->update();
		EXPECT_EQ(gui->getHoverWidget(), browser->findItem("d.pt")) << step;
		EXPECT_EQ(browser->findItem("c.pt")->getState(), 0) << step;
	}
	// A move gives it to the file under the pointer again
	gui->mouseEvent(at + Point(1, 0), 0, 0);
	browser->update();
	EXPECT_EQ(gui->getHoverWidget(), browser->findItem("c.pt"));

	// Deleted: none of the files is highlighted
	quiet([&] { EXPECT_TRUE(browser->deleteFile("c.pt")); });
	gui->mouseEvent(at + Point(1, 0), 0, 0);
	browser->update();
	for(const char* name: { "d.pt", "e.pt" }) EXPECT_EQ(browser->findItem(name)->getState(), 0) << name;
	// and a press where the pointer is still goes to the file there
	gui->mouseEvent(at + Point(1, 0), 1, 0);
	browser->update();
	EXPECT_EQ(gui->getHoverWidget(), browser->findItem("d.pt"));
	gui->mouseEvent(at + Point(1, 0), 0, 0);
}

TEST_F(AssetBrowserTest, RenameInPlaceConfirmsWithEnterAndCancelsOnLostFocus) {
	write("one.png", "1");
	browseScratch();
	gui::Widget* item = browser->findItem("one.png");
	ASSERT_TRUE(item);
	browser->renameFile(item);
	gui::Textbox* box = gui::Widget::cast<gui::Textbox>(editor->getGUI()->getFocusedWidget());
	ASSERT_TRUE(box);
	EXPECT_STREQ(box->getText(), "one.png");
	EXPECT_EQ(box->getSelectionLength(), 7);
	box->setText("two.png");
	std::string out = quiet([&] { box->eventEnter(box); });
	browser->update();	// the box goes on the next step
	EXPECT_TRUE(exists("two.png"));
	EXPECT_FALSE(exists("one.png"));
	EXPECT_TRUE(browser->findItem("two.png"));

	item = browser->findItem("two.png");
	browser->renameFile(item);
	box = gui::Widget::cast<gui::Textbox>(editor->getGUI()->getFocusedWidget());
	ASSERT_TRUE(box);
	box->setText("three.png");
	editor->getGUI()->getRootWidget()->setFocus();
	browser->update();
	EXPECT_TRUE(exists("two.png"));
	EXPECT_FALSE(exists("three.png"));
	EXPECT_TRUE(item->getTemplateWidget<gui::Label>("_text")->isVisible());
}

TEST_F(AssetBrowserTest, ADoubleClickIsTwoReleasesOnTheSameItem) {
	write("a.png", "x");
	write("b.png", "x");
	browseScratch();
	std::vector<std::string> opened;
	editor->addFileHandler([&](const char* path) { opened.push_back(path); return true; });
	gui::Widget* a = browser->findItem("a.png");
	gui::Widget* b = browser->findItem("b.png");
	// The same local point on two items is no double click
	quiet([&] {
		browser->onItemRelease(a, Point(10, 10), 1);
		browser->onItemRelease(b, Point(10, 10), 1);
	});
	EXPECT_TRUE(opened.empty());
	std::string out = quiet([&] { browser->onItemRelease(b, Point(10, 10), 1); });
	EXPECT_EQ(opened, (std::vector<std::string>{ "b.png" }));
	EXPECT_NE(out.find("Open file: b.png"), std::string::npos);
	// A drag in between cancels it, and the release drops the file instead
	opened.clear();
	quiet([&] {
		browser->onItemRelease(a, Point(3, 3), 1);
		browser->onItemMove(a, Point(30, 3), 1);
		browser->onItemRelease(a, Point(3, 3), 1);
		browser->onItemRelease(a, Point(3, 3), 1);
	});
	EXPECT_TRUE(opened.empty());
}

TEST_F(AssetBrowserTest, PreviewsAnImageOnceAndAModelRenderedOffscreen) {
	browser->show();
	std::string out = quiet([&] { EXPECT_TRUE(browser->previewFile("particle.png")); });
	gui::Widget* window = browser->getPreviewWindow("particle.png");
	ASSERT_TRUE(window);
	EXPECT_TRUE(window->isVisible());
	EXPECT_STREQ(gui::Widget::cast<gui::Window>(window)->getCaption(), "particle.png");
	EXPECT_GT(browser->getPreviewImage("particle.png"), 0);
	int children = editor->getGUI()->getRootWidget()->getWidgetCount();
	window->setVisible(false);
	EXPECT_TRUE(browser->previewFile("particle.png"));
	EXPECT_TRUE(window->isVisible());
	EXPECT_EQ(editor->getGUI()->getRootWidget()->getWidgetCount(), children);

	EXPECT_FALSE(browser->previewFile("items.def"));
	EXPECT_FALSE(browser->previewFile("noextension"));
	quiet([&] { EXPECT_FALSE(browser->previewFile("missing.qmf")); });

	out = quiet([&] { EXPECT_TRUE(browser->previewFile("sloop.qmf")); });
	base::FrameBuffer* buffer = browser->getPreviewBuffer("sloop.qmf");
	ASSERT_TRUE(buffer);
	gui::Widget* model = browser->getPreviewWindow("sloop.qmf");
	ASSERT_TRUE(model);
	// Opened beside the first preview, not over it
	EXPECT_NE(model->getPosition(), window->getPosition());
	buffer->bind();
	unsigned centre = readPixel(256, 256), corner = readPixel(2, 2);
	EXPECT_NE(centre & 0xffffff00u, corner & 0xffffff00u) << std::hex << centre << " " << corner;
	saveFrame(512, 512, "assetbrowser_model.png");
	base::FrameBuffer::getScreen()->bind();
}

// An image the browser cannot show is its kind of file all the same: the answer to opening it is why,
// the first time in the loader's own lines alone, and in one line of its own when asked again
TEST_F(AssetBrowserTest, ADamagedImageIsAnsweredWithItsReason) {
	ASSERT_EQ(mkdir((scratch + "data").c_str(), 0755), 0);
	ASSERT_EQ(chdir(scratch.c_str()), 0);
	write("data/broken.dds", "DDS \x7c");
	write("data/broken.png", "not a picture");
	struct Case { const char* name; std::string loader, answer; } cases[] = {
		{ "broken.dds", "Resource Error: Invalid dds file 'data/broken.dds': truncated header\n",
		  "Error: Could not open data/broken.dds: truncated header\n" },
		{ "broken.png", "Invalid PNG image\nResource Error: Invalid png file 'data/broken.png'\n",
		  "Error: Could not open data/broken.png: not a PNG image it can read\n" },
		{ "missing.dds", "", "Error: No file data/missing.dds\n" },
	};
	for(const Case& c : cases) {
		EXPECT_EQ(quiet([&] { EXPECT_FALSE(editor->openFileAndReport(c.name, c.name)); }), c.loader.empty() ? c.answer : c.loader) << c.name;
		EXPECT_EQ(quiet([&] { EXPECT_FALSE(editor->openFileAndReport(c.name, c.name)); }), c.answer) << c.name << " again";
	}
}

// A preview's caption writes out a control character in the file's name, as the grid does
TEST_F(AssetBrowserTest, APreviewsCaptionWritesOutAControlCharacter) {
	std::ifstream picture(std::string(SAIL_SOURCE_DIR) + "/data/particle.png", std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(bytes.empty());
	ASSERT_EQ(mkdir((scratch + "data").c_str(), 0755), 0);
	ASSERT_EQ(chdir(scratch.c_str()), 0);
	write("data/odd\x1b[31m.png", bytes);
	browser->show();
	quiet([&] { EXPECT_TRUE(browser->previewFile("odd\x1b[31m.png")); });
	gui::Window* window = gui::Widget::cast<gui::Window>(browser->getPreviewWindow("odd\x1b[31m.png"));
	ASSERT_TRUE(window);
	EXPECT_STREQ(window->getCaption(), "odd\\u{1b}[31m.png");
}

TEST_F(AssetBrowserTest, AConfirmedDeleteRemovesTheFileAskedAboutWhereverTheBrowserWent) {
	ASSERT_EQ(mkdir((scratch + "A").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((scratch + "B").c_str(), 0755), 0);
	write("A/same.png", "a");
	write("B/same.png", "b");
	browseScratch();
	quiet([&] { browser->setFolder("A/"); });
	browser->askDelete("same.png");
	gui::Widget* confirm = browser->getConfirm();
	ASSERT_TRUE(confirm && confirm->isVisible());
	EXPECT_STREQ(confirm->getWidget<gui::Label>("confirmtext")->getCaption(), "Delete A/same.png?");
	quiet([&] { browser->setFolder("B/"); });
	gui::Button* yes = confirm->getWidget<gui::Button>("confirmyes");
	std::string out = quiet([&] { yes->eventPressed(yes); });
	EXPECT_NE(out.find("Deleted " + scratch + "A/same.png"), std::string::npos) << out;
	EXPECT_FALSE(exists("A/same.png"));
	EXPECT_EQ(read("B/same.png"), "b");
	// The browser still shows the folder it is in
	EXPECT_STREQ(browser->getFolder(), "B/");
	EXPECT_TRUE(browser->findItem("same.png"));

}

TEST_F(AssetBrowserTest, LongNamesAreListedWholeAndActionsHitOnlyTheirOwnFile) {
	std::string prefix(63, 'l');
	std::string first = prefix + "a.png", second = prefix + "b.png", longest = std::string(240, 'm') + ".png";
	write(first, "a");
	write(second, "b");
	write(longest, "m");
	browseScratch();
	EXPECT_EQ(captions(), (std::vector<std::string>{ first, second, longest }));
	std::string out = quiet([&] { EXPECT_TRUE(browser->deleteFile(second.c_str())); });
	EXPECT_NE(out.find("Deleted " + scratch + second), std::string::npos) << out;
	EXPECT_EQ(read(first), "a");
	EXPECT_FALSE(exists(second));
	quiet([&] { EXPECT_TRUE(browser->duplicateFile(longest.c_str())); });
	EXPECT_EQ(read(std::string(240, 'm') + "_1.png"), "m");
	// A name that fills the folder's limit has no numbered copy: that is said, not "no free name"
	std::string full = std::string(NAME_MAX - 4, 'f') + ".png";
	write(full, "f");
	browseScratch();
	out = quiet([&] { EXPECT_FALSE(browser->duplicateFile(full.c_str())); });
	EXPECT_NE(out.find("Error: Cannot duplicate " + full + ": the name is too long"), std::string::npos) << out;
	quiet([&] { EXPECT_TRUE(browser->renameFile(first.c_str(), (prefix + "c.png").c_str())); });
	EXPECT_EQ(read(prefix + "c.png"), "a");
}

TEST_F(AssetBrowserTest, RenamesToHiddenOrBlankNamesAreRefusedAndSaidInTheWindow) {
	write("keep.pt", "k");
	browseScratch();
	for(const char* bad : { ".keep.pt", "   ", ".", "keep.pt ", " keep.pt" }) {
		gui::Widget* item = browser->findItem("keep.pt");
		ASSERT_TRUE(item) << bad;
		browser->renameFile(item);
		gui::Textbox* box = gui::Widget::cast<gui::Textbox>(editor->getGUI()->getFocusedWidget());
		ASSERT_TRUE(box);
		box->setText(bad);
		std::string out = quiet([&] { box->eventEnter(box); });
		browser->update();
		EXPECT_NE(out.find("Error: Cannot rename 'keep.pt'"), std::string::npos) << bad << out;
		EXPECT_EQ(read("keep.pt"), "k") << bad;
		gui::Label* status = browser->getWindow()->getWidget<gui::Label>("status");
		ASSERT_TRUE(status);
		EXPECT_NE(std::string(status->getCaption()).find("Cannot rename"), std::string::npos);
	}
	EXPECT_EQ(captions(), (std::vector<std::string>{ "keep.pt" }));
}

TEST_F(AssetBrowserTest, ANewParticleFileOnAFullDiskSaysWhy) {
	browseScratch();
	// The file may hold no more than 16 bytes: the text fails to go out when the file is closed
	struct rlimit old;
	getrlimit(RLIMIT_FSIZE, &old);
	void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit small = old;
	small.rlim_cur = 16;
	std::string out = printed([&] {
		setrlimit(RLIMIT_FSIZE, &small);
		EXPECT_TRUE(browser->newParticleFile().empty());
		setrlimit(RLIMIT_FSIZE, &old);
	});
	signal(SIGXFSZ, handler);
	EXPECT_NE(out.find("Error: Cannot create " + scratch + "particles.pt: " + strerror(EFBIG)), std::string::npos) << out;
	EXPECT_FALSE(exists("particles.pt"));
}

TEST_F(AssetBrowserTest, NamesTheFontCannotDrawAreShownEscapedAndActedOnWhole) {
	// Four names that drop to "caf.txt" or "cafe.txt" when what the font lacks is left out
	const std::string composed = "caf\xc3\xa9.txt", decomposed = "cafe\xcc\x81.txt", latin1 = "caf\xe9.txt", plain = "cafe.txt";
	for(const std::string& name : { composed, decomposed, latin1, plain }) write(name, name);
	ASSERT_EQ(mkdir((scratch + "\xe8\x88\xb9").c_str(), 0755), 0);
	write("\xe8\x88\xb9/x.pt", "x");
	browseScratch();
	std::vector<std::string> shown = captions(), expected = { "\\u{8239}", composed, "cafe.txt", "cafe\\u{301}.txt", "caf\\xe9.txt" };
	std::sort(shown.begin(), shown.end());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(shown, expected);
	// The tips too; the actions take the file's own name
	for(const std::string& name : { composed, decomposed, latin1 }) {
		gui::Widget* item = browser->findItem(name.c_str());
		ASSERT_TRUE(item) << name;
		EXPECT_STREQ(item->getTip(), gui::Widget::cast<gui::Button>(item)->getCaption());
		EXPECT_EQ(std::string(browser->itemName(item)), name);
	}
	std::vector<std::string> opened;
	editor->addFileHandler([&](const char* path) { opened.push_back(path); return true; });
	gui::Widget* item = browser->findItem(latin1.c_str());
	quiet([&] {
		browser->onItemRelease(item, Point(10, 10), 1);
		browser->onItemRelease(item, Point(10, 10), 1);
	});
	EXPECT_EQ(opened, (std::vector<std::string>{ latin1 }));
	browser->renameFile(browser->findItem(decomposed.c_str()));
	gui::Textbox* box = gui::Widget::cast<gui::Textbox>(editor->getGUI()->getFocusedWidget());
	ASSERT_TRUE(box);
	EXPECT_EQ(std::string(box->getText()), decomposed);
	box->setText("renamed.txt");
	quiet([&] { box->eventEnter(box); });
	browser->update();
	EXPECT_EQ(read("renamed.txt"), decomposed);
	browser->askDelete(latin1.c_str());
	EXPECT_STREQ(browser->getConfirm()->getWidget<gui::Label>("confirmtext")->getCaption(), "Delete caf\\xe9.txt?");
	gui::Button* yes = browser->getConfirm()->getWidget<gui::Button>("confirmyes");
	quiet([&] { yes->eventPressed(yes); });
	EXPECT_FALSE(exists(latin1));
	EXPECT_EQ(read(composed), composed);
	// and the window's status line names it as the grid did
	EXPECT_EQ(std::string(browser->getWindow()->getWidget<gui::Label>("status")->getCaption()), "Deleted " + scratch + "caf\\xe9.txt");
	// A folder's crumb shows it escaped and still leads back to it
	quiet([&] { browser->setFolder("\xe8\x88\xb9/"); });
	gui::Button* crumb = browser->getBreadcrumbs()->getWidget<gui::Button>(2u);
	ASSERT_TRUE(crumb);
	EXPECT_STREQ(crumb->getCaption(), "\\u{8239}");
	quiet([&] { browser->setFolder(""); });
	quiet([&] { browser->setFolder("\xe8\x88\xb9/"); });
	quiet([&] { crumb = browser->getBreadcrumbs()->getWidget<gui::Button>(2u); crumb->eventPressed(crumb); });
	EXPECT_STREQ(browser->getFolder(), "\xe8\x88\xb9/");
	EXPECT_TRUE(browser->findItem("x.pt"));
}

TEST_F(AssetBrowserTest, AFailedDuplicateNamesTheFirstFailure) {
	write("fire.pt", std::string(100, 'f'));
	browseScratch();
	// No descriptor is left for the copy, and closing the source, which succeeds, may leave errno
	// changed, as the C library is free to
	syscallhooks::openError = [](const char*, int flags) { return flags & O_CREAT ? EMFILE : 0; };
	syscallhooks::errnoAfterClose = ENOTTY;
	bool copied = true;
	std::string out = printed([&] { copied = browser->duplicateFile("fire.pt"); });
	syscallhooks::openError = nullptr;
	syscallhooks::errnoAfterClose = 0;
	EXPECT_FALSE(copied);
	EXPECT_NE(out.find("Error: Cannot copy " + scratch + "fire.pt -> " + scratch + "fire_1.pt: " + strerror(EMFILE)), std::string::npos) << out;
	EXPECT_FALSE(exists("fire_1.pt"));
}

// The file is in place but its folder is not on the disk: a crash may undo the copy or the new file.
// The window says so, as the console does, and reports no success
TEST_F(AssetBrowserTest, AFolderThatCannotBeSyncedIsSaidInTheWindow) {
	write("fire.pt", "fire");
	browseScratch();
	struct Case {
		const char* name;
		std::function<bool()> act;
		const char* made;
	};
	const Case cases[] = {
		{ "duplicate", [&] { return browser->duplicateFile("fire.pt"); }, "fire_1.pt" },
		{ "new particle file", [&] { return !browser->newParticleFile().empty(); }, "particles.pt" },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		syscallhooks::failFolderSyncs(EIO);
		bool succeeded = true;
		std::string out = printed([&] { succeeded = c.act(); });
		syscallhooks::syncError = nullptr;
		std::string line = "Error: Wrote '" + scratch + c.made + "', but a crash may undo it: cannot sync the folder '" + scratch + "': " + strerror(EIO);
		EXPECT_FALSE(succeeded);
		EXPECT_EQ(out, line + "\n");
		EXPECT_EQ(status(), line);
		EXPECT_EQ(std::string(browser->getStatus()), line);
		// The file is there all the same, and listed
		EXPECT_TRUE(exists(c.made));
		EXPECT_TRUE(browser->findItem(c.made));
		// The window says which file, what came of it and why, in its rows, at its size and at its smallest
		gui::Window* window = gui::Widget::cast<gui::Window>(browser->getWindow());
		ASSERT_TRUE(window);
		const Point size = window->getSize();
		for(Point at: {size, Point(360, 220)}) {
			window->setSize(at);
			std::string shown = shownStatus(browser->getWindow()->getWidget<editor::StatusLine>("status"));
			for(std::string part: { std::string(c.made), std::string("a crash may undo it"), std::string(strerror(EIO)) }) {
				EXPECT_NE(shown.find(part), std::string::npos) << part << " is not in '" << shown << "' at " << at.x << " x " << at.y;
			}
		}
		window->setSize(size);
	}
}

// Lines naming two long paths keep their reason at the end, however long the paths
TEST_F(AssetBrowserTest, TheStatusLineKeepsTheReasonAfterLongPaths) {
	std::string folder;
	for(int i = 0; i < 3; ++i) folder += std::string(200, (char)('a' + i)) + "/";
	ASSERT_EQ(system(("mkdir -p '" + scratch + folder + "'").c_str()), 0);
	write(folder + "fire.pt", "fire");
	browseScratch();
	quiet([&] { browser->setFolder(folder.c_str()); });
	syscallhooks::openError = [](const char*, int flags) { return flags & O_CREAT ? EMFILE : 0; };
	std::string out = printed([&] { EXPECT_FALSE(browser->duplicateFile("fire.pt")); });
	syscallhooks::openError = nullptr;
	std::string line = "Error: Cannot copy " + scratch + folder + "fire.pt -> " + scratch + folder + "fire_1.pt: " + strerror(EMFILE);
	EXPECT_EQ(out, line + "\n");
	EXPECT_EQ(status(), line);
	// The window names the files rather than their paths
	EXPECT_EQ(shownStatus(browser->getWindow()->getWidget<editor::StatusLine>("status")), std::string("Error: Cannot copy fire.pt -> fire_1.pt: ") + strerror(EMFILE));
}

// A large file is copied in pieces, whole or not at all: its size costs no memory
TEST_F(AssetBrowserTest, ADuplicateCopiesALargeFileInPieces) {
	if(!allocations::canWatch()) GTEST_SKIP() << "the allocations are watched through the sanitizer";
	const size_t size = 64u << 20;
	write("model.qmf", "start");
	ASSERT_EQ(truncate((scratch + "model.qmf").c_str(), (off_t)size - 3), 0);
	{
		std::ofstream end(scratch + "model.qmf", std::ios::binary | std::ios::app);
		end << "end";
	}
	browseScratch();
	bool copied = false;
	size_t largest = allocations::largestDuring([&] { quiet([&] { copied = browser->duplicateFile("model.qmf"); }); });
	EXPECT_TRUE(copied);
	EXPECT_LT(largest, (size_t)1 << 20) << "the file was read whole";
	std::string copy = read("model_1.qmf");
	EXPECT_EQ(copy.size(), size);
	EXPECT_TRUE(copy == read("model.qmf")) << "the copy differs from its source";
}
