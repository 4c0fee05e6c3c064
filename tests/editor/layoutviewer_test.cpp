#include "printed.h"
#include "editor/layoutviewer.h"
#include "inputwatcher.h"
#include "editor/gizmo.h"
#include "editor/sceneeditor.h"
#include "base/scene/renderfixture.h"
#include "object.h"
#include "world.h"
#include <base/drawablemesh.h>
#include <base/framebuffer.h>
#include <base/game.h>
#include <base/input.h>
#include <base/mesh.h>
#include <base/scene.h>
#include <base/shapes.h>
#include <base/gui/button.h>
#include <base/gui/label.h>
#include <base/gui/root.h>
#include <base/gui/spinbox.h>
#include <base/gui/textbox.h>
#include <base/gui/treeview.h>
#include <base/gui/font.h>
#include <base/gui/skin.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

using editor::LayoutViewer;
using render_test::Triangle;

namespace {

const int W = 948, H = 533;

class LayoutViewerTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		ASSERT_TRUE(getcwd(previous, sizeof(previous)));
		ASSERT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		// The program's window size, so the editor's widgets stand where they do in the game
		base::Game::getWindow()->resized(Point(W, H));
		shader = render_test::flatShader();
		render_test::setupPass(solid.addPass(), shader, 1, 1, 1);
		camera = base::Camera(60.f, (float)W / H, 0.5f, 200.f);
		camera.lookAt(vec3(0, 0, 20), vec3());
		camera.updateFrustum();

		state = new base::GameState(true);
		editor = new editor::SceneEditor();
		watcher = new InputWatcher();
		state->addComponent(editor);
		state->addComponent(watcher);
		editor->setScene(&scene, &camera);
		unsigned f12 = 0;
		for(unsigned s = 0; s < 256; ++s) if(base::Input::scanToKey(s) == base::KEY_F12) f12 = s;
		captureOutput();
		base::Game::getInput()->keyEvent(f12, true);
		state->updateComponents();
		base::Game::getInput()->keyEvent(f12, false);
		std::string out = capturedOutput();
		EXPECT_EQ(out.find("rror"), std::string::npos) << out;
		EXPECT_EQ(out.find("arning"), std::string::npos) << out;
		viewer = editor->getTool<LayoutViewer>();
		ASSERT_TRUE(viewer);
		ASSERT_EQ(editor->getTools().front(), viewer);	// the first tool
		ASSERT_TRUE(viewer->getTree() && viewer->getDetails() && viewer->getFilter() && viewer->getWindow());
	}
	void TearDown() override {
		delete state;
		scene.getRoot()->deleteChildren();
		drawables.clear();
		delete mesh;
		delete shader;
		EXPECT_EQ(chdir(previous), 0);
		GLTest::TearDown();
	}
	/// Presses the layout viewer's toggle button, the first on the tool panel
	void openViewer() {
		gui::Widget* panel = editor->getGUI()->getRootWidget()->findWidget("editor");
		ASSERT_TRUE(panel);
		gui::Button* button = gui::Widget::cast<gui::Button>(panel->getWidget(0u));
		ASSERT_TRUE(button);
		EXPECT_EQ(button->getIconList(), editor->getGUI()->getIconList("editors"));
		button->eventPressed(button);
		ASSERT_TRUE(viewer->isVisible());
	}
	base::SceneNode* node(const char* name, base::SceneNode* parent = nullptr, const vec3& at = vec3()) {
		return (parent ? parent : scene.getRoot())->createChild(name, at);
	}
	base::Drawable* triangle(base::SceneNode* owner) {
		drawables.emplace_back(new Triangle());
		drawables.back()->setMaterial(&solid);
		owner->attach(drawables.back().get());
		return drawables.back().get();
	}
	base::DrawableMesh* meshOn(base::SceneNode* owner, base::Mesh* m) {
		base::DrawableMesh* d = new base::DrawableMesh(m, &solid);
		drawables.emplace_back(d);
		owner->attach(d);
		return d;
	}
	/// One editor step with the mouse at window pixels (y up)
	void step(int x = 0, int y = 0, int pressed = 0, int released = 0, int dx = 0, int dy = 0) {
		base::Input* input = base::Game::getInput();
		input->update();
		base::Mouse* m = input->getMouse();
		m->x = x;
		m->y = y;
		m->pressed = pressed;
		m->released = released;
		m->button = (m->button | pressed) & ~released;
		m->dx = dx;
		m->dy = dy;
		scene.update();
		state->updateComponents();
	}
	/// The tree as text: rows as names, children in brackets
	std::string describe(const gui::TreeNode* row = nullptr) const {
		if(!row) row = viewer->getTree()->getRootNode();
		std::string text;
		if(const base::SceneNode* const* n = row->getValue(0).cast<base::SceneNode*>()) text = (*n)->getName();
		else if(const base::Drawable* const* d = row->getValue(0).cast<base::Drawable*>()) {
			base::String name;
			int icon;
			bool visible;
			LayoutViewer::getDrawableType(*d)->getInfo(*d, name, icon, visible);
			text = std::string("<") + (const char*)name + ">";
		}
		if(row->getChildCount()) {
			text += "(";
			for(unsigned i = 0; i < row->getChildCount(); ++i) text += (i ? " " : "") + describe(row->getChildAt(i));
			text += ")";
		}
		return text;
	}
	/// Icon, name and visibility box of a row widget
	static gui::Widget* part(gui::Widget* row, size_t index) { return index < row->getChildren().size() ? row->getChildren()[index] : nullptr; }
	/// Types into the filter as a user would; the tree is rebuilt at once
	void type(const char* text) {
		gui::Textbox* filter = viewer->getFilter();
		filter->setText("");
		filter->setFocus();
		for(const char* c = text; *c; ++c) editor->getGUI()->keyEvent(0, (uint16_t)*c);
		ASSERT_STREQ(filter->getText(), text);
	}
	gui::SpinboxFloat* spin(const char* name) { return viewer->getDetails()->getWidget<gui::SpinboxFloat>(name); }
	/// Caption of the row widget showing a tree row, drawn first
	std::string caption(gui::TreeNode* row) {
		viewer->getTree()->updateRows();
		gui::Widget* w = row ? row->getRowWidget() : nullptr;
		gui::Label* label = w ? gui::Widget::cast<gui::Label>(part(w, 1)) : nullptr;
		return label ? label->getCaption() : "(no row)";
	}
	Point pixelOf(const vec3& world) {
		vec3 p = camera.project(world, Point(W, H));
		return Point((int)p.x, (int)p.y);
	}

	char previous[1024];
	base::Shader* shader = nullptr;
	base::Material solid;
	base::Mesh* mesh = nullptr;
	base::Camera camera;
	base::Scene scene;
	std::vector<std::unique_ptr<base::Drawable>> drawables;
	base::GameState* state = nullptr;
	editor::SceneEditor* editor = nullptr;
	InputWatcher* watcher = nullptr;
	LayoutViewer* viewer = nullptr;
};

}

TEST_F(LayoutViewerTest, TreeShowsNodesAndDrawablesAndFiltersByName) {
	base::SceneNode* ship = node("ship");
	meshOn(ship, nullptr);
	triangle(node("mast", ship));
	node("island");
	node("", ship);
	openViewer();
	EXPECT_EQ(describe(), "SceneRoot(ship(<Null Mesh> mast(<Drawable>) ) island)");
	// Rows are drawn through the handlers; a nameless node has a stand-in name
	EXPECT_EQ(caption(viewer->findRow(ship)), "ship");
	EXPECT_EQ(caption(viewer->findRow(ship->getChild(1))), "Scene Node");
	gui::TreeNode* drawableRow = viewer->findRow(ship->getDrawable(0));
	EXPECT_EQ(caption(drawableRow), "Null Mesh");
	ASSERT_TRUE(drawableRow->getRowWidget());
	EXPECT_FALSE(part(drawableRow->getRowWidget(), 2)->isVisible());        // no visibility box on drawables
	EXPECT_TRUE(part(viewer->findRow(ship)->getRowWidget(), 2)->isVisible());

	struct Case { const char* filter; const char* tree; };
	const Case cases[] = {
		{ "mast", "SceneRoot(ship(mast))" },                     // an ancestor shows for a match below it
		{ "Draw", "SceneRoot(ship(mast(<Drawable>)))" },         // drawables match by their handler's name
		{ "Null", "SceneRoot(ship(<Null Mesh>))" },
		{ "land", "SceneRoot(island)" },
		{ "Ship", "SceneRoot" },                                 // case counts
		{ "Listener", "SceneRoot" },                             // the editor's own helper never shows
	};
	for(const Case& c : cases) {
		type(c.filter);
		EXPECT_EQ(describe(), c.tree) << c.filter;
	}
	gui::Button* clear = viewer->getWindow()->getWidget<gui::Button>("clearfilter");
	ASSERT_TRUE(clear);
	EXPECT_TRUE(clear->isEnabled());
	clear->eventPressed(clear);
	EXPECT_STREQ(viewer->getFilter()->getText(), "");
	EXPECT_FALSE(clear->isEnabled());
	EXPECT_EQ(describe(), "SceneRoot(ship(<Null Mesh> mast(<Drawable>) ) island)");
}

TEST_F(LayoutViewerTest, MeshHandlerNamesTheKindOfMesh) {
	mesh = base::createBox(vec3(1, 1, 1));
	base::SceneNode* holder = node("holder");
	base::DrawableMesh* plain = meshOn(holder, mesh);
	base::DrawableMesh* none = meshOn(holder, nullptr);
	base::DrawableMesh* instanced = meshOn(holder, mesh);
	instanced->setInstanceBuffer(new base::VertexBuffer(base::HardwareBuffer::STATIC_DRAW));
	const std::pair<base::Drawable*, const char*> table[] = {
		{ plain, "Mesh" }, { none, "Null Mesh" }, { instanced, "Instanced mesh" }, { triangle(holder), "Drawable" },
	};
	for(const auto& row : table) {
		base::String name;
		int icon = -1;
		bool visible = false;
		LayoutViewer::getDrawableType(row.first)->getInfo(row.first, name, icon, visible);
		EXPECT_STREQ(name, row.second);
		EXPECT_EQ(icon, 1);
		EXPECT_TRUE(visible);
	}

	// Choosing a node with one mesh chooses the mesh's row, which shows mesh and material sections
	base::SceneNode* single = node("single");
	meshOn(single, mesh);
	openViewer();
	viewer->selectNode(single);
	EXPECT_EQ(viewer->getSelectedNode(), single);
	EXPECT_EQ(viewer->getSelectedDrawable(), single->getDrawable(0));
	EXPECT_TRUE(viewer->findRow(single->getDrawable(0))->isSelected());
	gui::Widget* details = viewer->getDetails();
	for(const char* category : { "Transform", "Mesh", "Material" }) EXPECT_TRUE(details->findWidget(category)) << category;
	std::string lines;
	for(gui::Widget* w : *details->findWidget("Material")) {
		if(gui::Label* l = gui::Widget::cast<gui::Label>(w)) lines += std::string(l->getCaption()) + "|";
	}
	// No resource hub here: the objects exist but have no names
	EXPECT_EQ(lines.find("Material: Unknown|Shader: Unknown|Variables|"), 0u) << lines;
	EXPECT_NE(lines.find("  transform|"), std::string::npos) << lines;
}

TEST_F(LayoutViewerTest, HandlersAddedFirstDecideWhatShows) {
	// A handler that hides the crew below a ship and names it by rank
	struct ShipType : editor::SceneNodeType {
		bool matches(const base::SceneNode* n) const override { return strncmp(n->getName(), "HMS ", 4) == 0; }
		void getInfo(const base::SceneNode*, base::String& name, int& icon, bool& visible) const override {
			name = "Flagship";
			icon = 0;
			visible = true;
		}
		bool showChildren() const override { return false; }
		bool showDrawables() const override { return false; }
	};
	LayoutViewer::addNodeType(new ShipType());
	base::SceneNode* ship = node("HMS Dart");
	node("crew", ship);
	triangle(ship);
	node("reef");
	openViewer();
	EXPECT_EQ(describe(), "SceneRoot(HMS Dart reef)");
	EXPECT_EQ(caption(viewer->findRow(ship)), "Flagship");
	type("crew");	// what a handler keeps hidden does not match either
	EXPECT_EQ(describe(), "SceneRoot");
	type("Flag");
	EXPECT_EQ(describe(), "SceneRoot(HMS Dart)");
}

TEST_F(LayoutViewerTest, TransformSpinBoxesEditTheNodeAndFollowIt) {
	base::SceneNode* buoy = node("buoy", nullptr, vec3(1, 2, 3));
	openViewer();
	viewer->selectNode(buoy);
	ASSERT_EQ(viewer->getSelectedNode(), buoy);
	EXPECT_EQ(viewer->getSelectedDrawable(), nullptr);
	// The gizmo sits on the scene root, drawn after the scene, with its buttons in the Transform section
	editor::Gizmo* gizmo = viewer->getGizmo();
	ASSERT_TRUE(gizmo);
	EXPECT_TRUE(scene.getRoot()->hasDrawable(gizmo));
	EXPECT_EQ(gizmo->getQueue(), 10u);
	gui::Widget* panel = viewer->getDetails()->findWidget("gizmo");
	ASSERT_TRUE(panel);
	EXPECT_TRUE(panel->isVisible());
	EXPECT_EQ(panel->getParent(), viewer->getDetails()->findWidget("Transform"));
	EXPECT_TRUE(panel->getWidget<gui::Button>("move")->isSelected());
	EXPECT_TRUE(panel->getWidget<gui::Button>("global")->isSelected());
	gui::Button* rotate = panel->getWidget<gui::Button>("rotate");
	rotate->eventPressed(rotate);
	EXPECT_EQ(gizmo->getMode(), editor::Gizmo::ROTATE);
	EXPECT_FALSE(panel->getWidget<gui::Button>("move")->isSelected());

	const char* names[] = { "p1", "p2", "p3", "o1", "o2", "o3", "o4", "s1", "s2", "s3" };
	const float start[] = { 1, 2, 3, 1, 0, 0, 0, 1, 1, 1 };
	for(int i = 0; i < 10; ++i) {
		ASSERT_TRUE(spin(names[i])) << names[i];
		EXPECT_EQ(spin(names[i])->getValue(), start[i]) << names[i];
	}
	// Each box has room for what it shows: a far position, or a turned node's sign, "0." and six digits
	struct Room { const char* name; const char* text; };
	for(const Room& r : { Room{ "p1", "-1523.47" }, Room{ "o1", "-0.0441827" }, Room{ "o2", "-0.0441827" }, Room{ "o3", "-0.0441827" },
	                      Room{ "o4", "-0.0441827" } }) {
		gui::Textbox* text = spin(r.name)->getTextbox();
		const gui::Skin* skin = text->getSkin();
		ASSERT_TRUE(skin && skin->font) << r.name;
		// Text starts at twice the state's offset and ends at the field's 3-pixel border
		const int room = text->getSize().x - 2 * skin->getStateRecord(0).textPos.x - 3;
		EXPECT_GE(room, skin->font->getTextSize(r.text, skin->fontSize).x) << r.name;
	}
	spin("p1")->setValue(5, true);
	spin("s3")->setValue(2, true);
	// A quaternion is kept exactly as typed, not normalised
	spin("o1")->setValue(0.5f, true);
	spin("o3")->setValue(2, true);
	EXPECT_EQ(buoy->getPosition(), vec3(5, 2, 3));
	EXPECT_EQ(buoy->getScale(), vec3(1, 1, 2));
	EXPECT_EQ(buoy->getOrientation(), Quaternion(0.5f, 0, 2, 0));
	EXPECT_TRUE(buoy->isChanged());

	// Moved elsewhere: the boxes follow, except the one being typed into
	spin("p2")->getTextbox()->setFocus();
	buoy->setPosition(vec3(7, 8, 9));
	step(1, 1);
	EXPECT_EQ(spin("p1")->getValue(), 7);
	EXPECT_EQ(spin("p3")->getValue(), 9);
	EXPECT_EQ(spin("p2")->getValue(), 2);
	editor->getGUI()->getRootWidget()->setFocus();

	// Hiding the viewer lets go of the node and takes the gizmo away
	gui::Button* toggle = gui::Widget::cast<gui::Button>(editor->getGUI()->getRootWidget()->findWidget("editor")->getWidget(0u));
	toggle->eventPressed(toggle);
	EXPECT_FALSE(viewer->isVisible());
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	EXPECT_EQ(viewer->getGizmo(), nullptr);
	EXPECT_FALSE(scene.getRoot()->hasDrawable(gizmo));
	EXPECT_EQ(spin("p1"), nullptr);
}

TEST_F(LayoutViewerTest, CollapsedRowsStayCollapsedAndNewNodesAppearByThemselves) {
	base::SceneNode* fleet = node("fleet");
	node("sloop", fleet);
	base::SceneNode* harbour = node("harbour");
	node("pier", harbour);
	openViewer();
	gui::TreeNode* fleetRow = viewer->findRow(fleet);
	ASSERT_TRUE(fleetRow && fleetRow->isExpanded());
	fleetRow->collapse();
	// A new child of the root shows in the next step without being asked for, expanded
	base::SceneNode* wreck = node("wreck");
	node("chest", wreck);
	step();
	ASSERT_TRUE(viewer->findRow(wreck));
	EXPECT_TRUE(viewer->findRow(wreck)->isExpanded());
	EXPECT_FALSE(viewer->findRow(fleet)->isExpanded());
	EXPECT_TRUE(viewer->findRow(harbour)->isExpanded());
	// So does a node added deeper down
	base::SceneNode* boat = node("boat", harbour);
	step();
	EXPECT_TRUE(viewer->findRow(boat));
	// The visibility box hides the node
	gui::TreeNode* row = viewer->findRow(harbour);
	viewer->getTree()->updateRows();
	gui::Checkbox* box = gui::Widget::cast<gui::Checkbox>(part(row->getRowWidget(), 2));
	ASSERT_TRUE(box);
	EXPECT_TRUE(box->isChecked());
	box->setChecked(false);
	viewer->getTree()->eventItemChanged(viewer->getTree(), row, box);
	EXPECT_FALSE(harbour->isVisible());
}

TEST_F(LayoutViewerTest, ClickingTheScenePicksAndDraggingAHandleMovesTheNode) {
	base::SceneNode* left = node("left", nullptr, vec3(-5, 0, 0));
	triangle(left);
	base::SceneNode* right = node("right", nullptr, vec3(5, 0, 0));
	triangle(right);
	openViewer();
	scene.update();
	Point onLeft = pixelOf(vec3(-5, 0, 0)), onRight = pixelOf(vec3(5, 0, 0));
	step(onLeft.x, onLeft.y, 1);
	step(onLeft.x, onLeft.y, 0, 1);
	EXPECT_EQ(viewer->getSelectedNode(), left);
	EXPECT_EQ(viewer->getSelectedDrawable(), left->getDrawable(0));   // its only drawable
	EXPECT_FALSE(watcher->took(base::INPUT_MOUSE));                  // a pick leaves the game the click
	// A click on empty sea changes nothing
	step(onLeft.x, 20, 1);
	step(onLeft.x, 20, 0, 1);
	EXPECT_EQ(viewer->getSelectedNode(), left);
	// Nor does a click on the editor's own window above the scene
	Rect window = viewer->getWindow()->getAbsoluteRect();
	step(window.x + 10, H - (window.y + window.height - 10), 1);
	step(window.x + 10, H - (window.y + window.height - 10), 0, 1);
	EXPECT_EQ(viewer->getSelectedNode(), left);

	// Grab the X handle halfway along and pull it 40 pixels to the right
	editor::Gizmo* gizmo = viewer->getGizmo();
	ASSERT_TRUE(gizmo);
	gizmo->updateScreenScale(camera);
	Point grip = pixelOf(vec3(-5 + 0.5f * gizmo->getScreenScale(), 0, 0));
	step(grip.x, grip.y, 1);
	ASSERT_TRUE(gizmo->isDragging());
	EXPECT_TRUE(watcher->took(base::INPUT_MOUSE));
	step(grip.x + 40, grip.y, 0, 0, 40, 0);
	EXPECT_TRUE(watcher->took(base::INPUT_MOUSE));
	EXPECT_GT(left->getPosition().x, -5 + 1);
	EXPECT_NEAR(left->getPosition().y, 0, 1e-4f);
	EXPECT_NEAR(left->getPosition().z, 0, 1e-4f);
	// Over the other node the drag goes on: nothing else is chosen
	step(onRight.x, onRight.y, 0, 0, onRight.x - grip.x - 40, 0);
	EXPECT_EQ(viewer->getSelectedNode(), left);
	EXPECT_TRUE(watcher->took(base::INPUT_MOUSE));
	step(onRight.x, onRight.y, 0, 1);
	EXPECT_FALSE(gizmo->isDragging());
	const float x = left->getPosition().x;
	EXPECT_EQ(spin("p1")->getValue(), x);
	step(onRight.x, onRight.y, 0, 0, 5, 0);
	EXPECT_EQ(left->getPosition().x, x);   // let go: moving no longer drags
}

TEST_F(LayoutViewerTest, NodesTheWorldDeletesAreNeverTouchedAgain) {
	script::Variable data;
	data.makeObject();
	World world(data, scene.getRoot());
	Object* ball = new Object(script::Variable::nullValue(), "Cannon Ball");
	ball->attach(new Triangle());
	Object* sloop = new Object(script::Variable::nullValue(), "Sloop");
	base::SceneNode* mast = sloop->createChild("mast");
	Object* brig = new Object(script::Variable::nullValue(), "Brig");
	for(Object* o : { ball, sloop, brig }) world.addObject(o);
	world.processEvents();
	openViewer();
	viewer->selectNode(ball);
	ASSERT_EQ(viewer->getSelectedNode(), ball);
	ASSERT_TRUE(viewer->getGizmo());
	ASSERT_TRUE(spin("p1"));

	// The ball sinks: the selection, its properties and the gizmo go at once, inside the deletion
	world.removeObject(ball, true);
	world.processEvents();
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	EXPECT_EQ(viewer->getSelectedDrawable(), nullptr);
	EXPECT_EQ(viewer->getGizmo(), nullptr);
	EXPECT_EQ(spin("p1"), nullptr);
	EXPECT_EQ(scene.getRoot()->getDrawableCount(), 0u);
	// The stale row is drawn again before the next step without reading the ball
	viewer->getTree()->refreshItems();
	EXPECT_EQ(caption(viewer->getTree()->getRootNode()->getChildAt(0)), "Removed");
	// A new ball, maybe at the old one's address, is not taken for the chosen one
	Object* next = new Object(script::Variable::nullValue(), "Cannon Ball");
	world.addObject(next);
	world.processEvents();
	step();
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	EXPECT_EQ(describe(), "SceneRoot(Sloop(mast) Brig Cannon Ball)");

	// A row below the root that goes away with its parent, while its child is chosen
	viewer->selectNode(mast);
	ASSERT_EQ(viewer->getSelectedNode(), mast);
	gui::TreeNode* mastRow = viewer->findRow(mast);
	world.removeObject(sloop, true);
	world.processEvents();
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	// A click on the stale row before the next step chooses nothing
	viewer->getTree()->eventSelected(viewer->getTree(), mastRow);
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	step();
	EXPECT_EQ(describe(), "SceneRoot(Cannon Ball Brig)");

	// Removed from the world but kept: it left the scene, so it is let go too
	viewer->selectNode(brig);
	world.removeObject(brig, false);
	world.processEvents();
	step();
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	EXPECT_EQ(viewer->getGizmo(), nullptr);
	EXPECT_EQ(describe(), "SceneRoot(Cannon Ball)");
	EXPECT_EQ(brig->getChildCount(), 0u);   // the editor's watch left with the selection
	delete brig;
}

TEST_F(LayoutViewerTest, ASceneThatGoesAwayEmptiesTheTree) {
	base::Scene* other = new base::Scene();
	base::SceneNode* rock = other->createNode("rock");
	editor->setScene(other, &camera);
	openViewer();
	viewer->selectNode(rock);
	ASSERT_TRUE(viewer->getGizmo());
	EXPECT_EQ(describe(), "SceneRoot(rock)");
	delete other;
	EXPECT_EQ(viewer->getSelectedNode(), nullptr);
	EXPECT_EQ(viewer->getGizmo(), nullptr);
	EXPECT_EQ(viewer->getTree()->getRootNode()->getChildCount(), 0u);
	// The next scene gets a listener of its own
	editor->setScene(&scene, &camera);
	node("buoy");
	step();
	EXPECT_EQ(describe(), "SceneRoot(buoy)");
	EXPECT_TRUE(scene.getRoot()->findChild("Listener"));
}

TEST_F(LayoutViewerTest, TheViewerFitsTheProgramWindowAndDraws) {
	mesh = base::createBox(vec3(1, 1, 1));
	base::SceneNode* ship = node("ship");
	meshOn(ship, mesh);
	triangle(node("mast", ship));
	node("island");
	openViewer();
	viewer->selectNode(ship);
	base::FrameBuffer target(W, H, base::Texture::RGBA8, base::Texture::D24);
	target.bind();
	glClearColor(0.1f, 0.25f, 0.35f, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	step();
	state->drawComponents();
	EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
	EXPECT_EQ(saveFrame(W, H, "editor-layoutviewer.png"), 0);

	const Rect screen(0, 0, W, H), window = viewer->getWindow()->getAbsoluteRect();
	EXPECT_TRUE(screen.contains(window.position()) && window.x + window.width <= W && window.y + window.height <= H);
	// Every spin box of the transform lies across the window's width, none cut off at its side
	for(const char* name : { "p1", "p3", "o4", "s3" }) {
		Rect r = spin(name)->getAbsoluteRect();
		EXPECT_GE(r.x, window.x) << name;
		EXPECT_LE(r.x + r.width, window.x + window.width) << name;
		EXPECT_GE(r.width, 50) << name;
	}
	// The chosen row (the mesh, the ship's only drawable) is drawn in brass
	gui::TreeNode* row = viewer->findRow(ship->getDrawable(0));
	ASSERT_TRUE(row && row->isSelected() && row->getRowWidget());
	Rect r = row->getRowWidget()->getAbsoluteRect();
	unsigned p = readPixel(r.x + r.width - 30, H - 1 - (r.y + r.height / 2));
	EXPECT_GT(p >> 24, 150u);
	EXPECT_GT(p >> 24, (p >> 8) & 0xff);
	base::FrameBuffer::getScreen()->bind();
}
