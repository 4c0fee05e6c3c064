#include "printed.h"
#include "gamefixture.h"
#include "island.h"
#include "ocean.h"
#include "reflectioncamera.h"
#include "town.h"
#include <base/camera.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/framebuffer.h>
#include <base/opengl.h>
#include <base/renderqueue.h>
#include <base/shapes.h>
#include <base/drawablemesh.h>
#include <base/mesh.h>
#include <memory>
#include <set>

namespace {

class GameRender : public GameTest {
protected:
	/// Draws the scene through the graph "Main" from eye to target and keeps the image as a PNG;
	/// returns the colours of the lower half (below the horizon for these views)
	std::set<unsigned> render(const vec3& eye, const vec3& target, const char* png, int width = 480, int height = 300) {
		base::CompositorGraph* graph = hub->graphs.getExisting("Main");
		EXPECT_NE(graph, nullptr);
		std::set<unsigned> colours;
		if(!graph) return colours;
		base::Camera camera(60.0f, (float)width / height, 0.1f, 400.0f);
		camera.lookAt(eye, target, vec3(0, 1, 0));
		draw(camera, target, width, height, png);
		for(int y = 0; y < height / 2; y += 2) {
			for(int x = 0; x < width; x += 2) colours.insert(readPixel(x, y) >> 8);
		}
		base::FrameBuffer::getScreen()->bind();
		return colours;
	}
	/// One frame through "Main" with the mirror in the sea placed as the game places it; the frame is
	/// left bound for reading and kept as a PNG
	void draw(const base::Camera& camera, const vec3& target, int width, int height, const char* png) {
		base::CompositorGraph* graph = hub->graphs.getExisting("Main");
		ASSERT_NE(graph, nullptr);
		ReflectionCamera mirror(90, 1, 0.1f, 400.0f);
		mirror.follow(camera, target);
		base::CompositorChain chain(graph);
		chain.setDefaultCamera(const_cast<base::Camera*>(&camera));
		chain.setCamera("reflect", &mirror);
		EXPECT_TRUE(chain.build(width, height));
		frame.reset(new base::FrameBuffer(width, height, base::Texture::RGBA8, base::Texture::D24));
		base::RenderQueue queue;
		scene->update();
		chain.execute(frame.get(), scene, &queue);
		queue.getState().reset();
		EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
		frame->bind();
		EXPECT_EQ(saveFrame(width, height, png), 0);
	}
	std::unique_ptr<base::FrameBuffer> frame;
};

}

TEST_F(GameRender, ShipTownAndIslandThroughTheMainGraph) {
	captureOutput();
	// The first seed whose island has a town site
	Island* island = nullptr;
	Town* town = nullptr;
	for(int seed = 1; seed < 40 && !town; ++seed) {
		delete island;
		island = new Island(BoundingBox2D(0, 0, 150, 120), seed);
		town = island->createTown();
	}
	ASSERT_NE(town, nullptr);
	world->addObject(island);
	world->addObject(town);
	island->plantTrees();
	Ocean* ocean = new Ocean(400, 128);
	scene->getRoot()->addChild(ocean);

	// A sloop off the quay, seen from the sea with the town behind it
	vec3 sea = town->getOrientation() * vec3(0, 0, -1);
	vec3 along = town->getOrientation() * vec3(1, 0, 0);
	Ship* sloop = launch("pirate", town->getPosition() + sea * 9 + along * 3, atan2f(along.x, along.z));
	Ship* navy = launch("navy", town->getPosition() + sea * 17 - along * 6, atan2f(-along.x, -along.z));
	vec3 sloopAt = sloop->getPosition(), navyAt = navy->getPosition();
	run(30);
	// Back where they were, with their sails set and drawing
	sloop->setPosition(sloopAt);
	navy->setPosition(navyAt);
	ocean->follow(town->getPosition());
	capturedOutput();

	vec3 eye = town->getPosition() + sea * 26 + along * 8 + vec3(0, 6, 0);
	std::set<unsigned> colours = render(eye, town->getPosition() + sea * 6 + vec3(0, 1.5f, 0), "game_ship_town_island.png");
	// A lit scene has many colours; an empty one only the clear colour, which the sea hides
	EXPECT_GT(colours.size(), 200u);
	EXPECT_EQ(colours.count(0x406080), 0u) << "the sea covers the background below the horizon";
	// Buildings stand on the ground; those that would stand in water were left out
	EXPECT_GE(town->getChildCount(), 6u);
	EXPECT_LE(town->getChildCount(), 12u);
	for(size_t i = 0; i < town->getChildCount(); ++i) EXPECT_GE(town->getChild(i)->getPosition().y, 0) << i;

	// The ship alone, close up from its quarter
	std::set<unsigned> close = render(sloop->getPosition() + vec3(6, 3.5f, -5), sloop->getPosition() + vec3(0, 2, 0), "game_ship.png");
	EXPECT_GT(close.size(), 200u);
	// The navy frigate with its flag and pennant
	render(navy->getPosition() + vec3(-7, 4, 6), navy->getPosition() + vec3(0, 2.5f, 0), "game_frigate.png");
	// The town from above the harbour
	render(town->getPosition() + sea * 12 + vec3(0, 14, 0), town->getPosition() - sea * 5, "game_town.png");
}


// The sea mirrors what stands on it: a red post on the water shows as a red streak in the sea in
// front of it, where the view meets the post's mirror image; the streak goes with the post
TEST_F(GameRender, SeaMirrorsWhatStandsOnIt) {
	Ocean* ocean = new Ocean(400, 128);
	scene->getRoot()->addChild(ocean);
	captureOutput();
	base::Material* red = Object::getMaterial("#ff2020", 0, nullptr);
	capturedOutput();
	ASSERT_NE(red, nullptr);
	std::unique_ptr<base::Mesh> box(base::createBox(vec3(3, 6, 1)));
	base::DrawableMesh post(box.get(), red, 0);
	base::SceneNode* node = scene->getRoot()->createChild("post", vec3(0, 3, 6));
	node->attach(&post);

	const int width = 320, height = 200;
	base::Camera camera(60.0f, (float)width / height, 0.1f, 400.0f);
	const vec3 target(0, 0, 0);
	camera.lookAt(vec3(0, 7, -12), target, vec3(0, 1, 0));
	// The post's mirror image seen through the sea, just below the water line in the picture; the
	// post itself is nowhere on these pixels
	const Point size(width, height);
	std::vector<Point> streak;
	for(float y : { -0.6f, -1.2f, -1.8f }) {
		for(float x : { -0.8f, 0.0f, 0.8f }) {
			vec3 at = camera.project(vec3(x, y, 5.5f), size);
			streak.push_back(Point((int)at.x, (int)at.y));
		}
	}
	auto redness = [&] {
		int sum = 0;
		for(const Point& p : streak) {
			unsigned c = readPixel(p.x, p.y);
			sum += (int)(c >> 24) - (int)(c >> 8 & 0xff);
		}
		return sum / (int)streak.size();
	};
	draw(camera, target, width, height, "game_sea_mirror.png");
	int mirrored = redness();
	vec3 top = camera.project(vec3(0, 5, 6), size);
	unsigned postPixel = readPixel((int)top.x, (int)top.y);
	EXPECT_GT((int)(postPixel >> 24), (int)(postPixel >> 8 & 0xff) + 80) << std::hex << postPixel << " the post itself";

	node->setVisible(false);
	draw(camera, target, width, height, "game_sea_empty.png");
	int open = redness();
	base::FrameBuffer::getScreen()->bind();
	EXPECT_GT(mirrored, open + 40) << "red in the sea with the post " << mirrored << ", without " << open;
	EXPECT_LT(open, 0) << "open sea is blue";
	node->detach(&post);
}
