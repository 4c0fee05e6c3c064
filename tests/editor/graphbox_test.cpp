#include "editor/graphbox.h"
#include "base/gui/toolkitfixture.h"
#include <base/framebuffer.h>
#include <vector>

using editor::GraphBox;
using particle::Graph;

namespace {
// A 100 x 100 editable box at (10, 10) of the root
class GraphBoxTest : public ToolkitTest {
	protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		box = new GraphBox(Rect(10, 10, 100, 100), nullptr);
		root->getRootWidget()->add(box);
		box->eventPointSelected.bind([this](GraphBox*, int k) { selected.push_back(k); });
		box->eventChanged.bind([this](GraphBox*, int k) { changed.push_back(k); });
		box->eventRangeChanged.bind([this](const BoundingBox2D&) { ++ranges; });
	}
	void show(std::initializer_list<std::pair<float, float>> points) {
		Graph g;
		for(auto& p: points) g.add(p.first, p.second);
		box->setGraph(g);
		box->updateRange();
		box->setEditable(true);
	}
	// A root point of a graph point
	Point at(float t, float v) const { return box->graphToPixel(t, v) + Point(10, 10); }
	GraphBox* box = nullptr;
	std::vector<int> selected, changed;
	int ranges = 0;
};
}

TEST_F(GraphBoxTest, RangeFitsThePointsWithAMargin) {
	EXPECT_EQ(box->graphToPixel(5, 5), Point(0, 0));	// an empty view maps nothing anywhere
	show({});
	const BoundingBox2D& r = box->getRange();
	EXPECT_FLOAT_EQ(r.min.x, -0.08f);
	EXPECT_FLOAT_EQ(r.max.x, 1.08f);
	EXPECT_FLOAT_EQ(r.min.y, 1.08f);	// the largest value at the top
	EXPECT_FLOAT_EQ(r.max.y, -0.08f);
	EXPECT_EQ(ranges, 1);
	box->updateRange();
	EXPECT_EQ(ranges, 1);	// unchanged: not reported again
	show({{-1, 4}, {2, 0.5f}});
	EXPECT_FLOAT_EQ(r.min.x, -1 - 3 * 0.08f);
	EXPECT_FLOAT_EQ(r.max.x, 2 + 3 * 0.08f);
	EXPECT_FLOAT_EQ(r.min.y, 4 + 4 * 0.08f);
	EXPECT_FLOAT_EQ(r.max.y, -4 * 0.08f);
	// The margin is 8 pixels of the view before it widens: the outer points stand 6.9 pixels in
	EXPECT_EQ(box->graphToPixel(-1, 4), Point(6, 6));
	EXPECT_EQ(box->graphToPixel(2, 0), Point(93, 93));
	vec2 back = box->pixelToGraph(Point(50, 50));
	EXPECT_EQ(box->graphToPixel(back), Point(50, 50));
}

TEST_F(GraphBoxTest, PointsAreAddedSelectedDraggedAndRemoved) {
	show({{0, 0}, {1, 1}});
	// A click on empty graph area adds a point there and drags it
	Point empty(60, 80);
	press(empty.x, empty.y);
	ASSERT_EQ(box->getGraph().size(), 3);
	EXPECT_EQ(box->getSelectedPoint(), 1);
	EXPECT_TRUE(box->isDragging());
	EXPECT_EQ(selected, std::vector<int>{1});
	EXPECT_EQ(changed, std::vector<int>{1});
	// Dragged past the last point it moves to the end, still selected
	move(108, 80, 1);
	EXPECT_EQ(box->getSelectedPoint(), 2);
	EXPECT_EQ(changed.back(), 2);
	EXPECT_GT(box->getGraph()[2].time, 1);
	int before = ranges;
	release(108, 80);
	EXPECT_FALSE(box->isDragging());
	EXPECT_EQ(ranges, before + 1);	// the view follows at the release

	// A click within 10 pixels selects the nearest point
	selected.clear();
	changed.clear();
	Point first = at(0, 0);
	click(first.x + 4, first.y - 4);
	EXPECT_EQ(box->getSelectedPoint(), 0);
	EXPECT_EQ(selected, std::vector<int>{0});
	EXPECT_TRUE(changed.empty());
	EXPECT_EQ(box->getGraph().size(), 3);

	// The right button removes a point; removing the selected one selects the one before it
	root->mouseEvent(first, 0, 0);
	root->mouseEvent(first, 4, 0);
	root->mouseEvent(first, 0, 0);
	EXPECT_EQ(box->getGraph().size(), 2);
	EXPECT_EQ(box->getSelectedPoint(), -1);
	EXPECT_EQ(selected.back(), -1);
	EXPECT_EQ(changed.back(), -1);
	box->onMouseMove(Point(40, 40), Point(50, 50), 1);	// no drag without a selected point
	EXPECT_EQ(box->getGraph().size(), 2);
	EXPECT_EQ(changed.back(), -1);
}

TEST_F(GraphBoxTest, FindAndMovePoints) {
	show({{0, 0}, {0.5f, 0.5f}, {1, 1}});
	Point mid = box->graphToPixel(0.5f, 0.5f);
	EXPECT_EQ(box->findPoint(mid, 10), 1);
	EXPECT_EQ(box->findPoint(mid + Point(5, 5), 10), -1);	// 10 is not below 10
	EXPECT_EQ(box->findPoint(mid + Point(4, 5), 10), 1);
	EXPECT_EQ(box->movePoint(0, vec2(2, 3)), 2);
	EXPECT_FLOAT_EQ(box->getGraph()[2].value, 3);
	EXPECT_EQ(box->movePoint(2, vec2(-1, 0)), 0);
	EXPECT_EQ(box->movePoint(7, vec2(0, 0)), 7);
	// Not editable, the box is a picture
	box->setEditable(false);
	click(60, 60);
	EXPECT_EQ(box->getGraph().size(), 3);
}

TEST_F(GraphBoxTest, DrawsAxesLineAndMarkers) {
	base::FrameBuffer target(320, 200, base::Texture::RGBA8, base::Texture::NONE);
	show({{0.5f, 0.5f}});
	GraphBox* far = new GraphBox(Rect(150, 10, 100, 100), nullptr);
	Graph g;
	g.add(2, 3);
	g.add(4, 5);
	far->setGraph(g);
	far->updateRange();
	root->getRootWidget()->add(far);
	target.bind();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	root->draw(Point(320, 200));
	EXPECT_EQ(saveFrame(320, 200, "graph_box.png"), 0);
	auto grey = [&](Point p) { return (int)(readPixel(p.x, 199 - p.y) >> 24); };
	// A single point: a line across the box at its value, and the origin's axes faintly
	Point line = at(0.5f, 0.5f);
	EXPECT_GT(grey(Point(14, line.y)), 200);
	EXPECT_GT(grey(Point(105, line.y)), 200);
	Point origin = at(0, 0);
	EXPECT_NEAR(grey(Point(origin.x, 30)), 102, 12);
	// Two points: a line between them, the selected marker yellow and the other white
	Point far0 = far->graphToPixel(2, 3) + Point(150, 10), far1 = far->graphToPixel(4, 5) + Point(150, 10);
	EXPECT_EQ(readPixel(far0.x, 199 - far0.y) >> 8, 0xffff00u);
	EXPECT_EQ(readPixel(far1.x, 199 - far1.y) >> 8, 0xffffffu);
	Point half((far0.x + far1.x) / 2, (far0.y + far1.y) / 2);
	int lit = 0;
	for(int dy = -1; dy <= 1; ++dy) lit += grey(half + Point(0, dy)) > 150;
	EXPECT_GE(lit, 1);
	EXPECT_EQ(grey(Point(152, 150)), 0);
}
