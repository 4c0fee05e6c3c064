#include "printed.h"
#include "base/resources/resourcefixture.h"
#include "particles.h"
#include "ship.h"
#include "cannonball.h"
#include "object.h"
#include "world.h"
#include <base/camera.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/drawablemesh.h>
#include <base/framebuffer.h>
#include <base/hardwarebuffer.h>
#include <base/material.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/renderqueue.h>
#include <base/scene.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <base/random.h>
#include <cstdlib>
#include <string>
#include <vector>


namespace {

const char* const EFFECTS[] = {"cannon.pt", "splash.pt", "earth.pt", "hit.pt"};

/// Pixels of an RGBA frame that stand out from the background colour
int countChanged(const std::vector<unsigned char>& pixels, const unsigned char* background) {
	int changed = 0;
	for(size_t i = 0; i < pixels.size(); i += 4) {
		int d = abs(pixels[i] - background[0]) + abs(pixels[i + 1] - background[1]) + abs(pixels[i + 2] - background[2]);
		changed += d > 24;
	}
	return changed;
}

/// The data set as the program loads it, with a scratch folder for extra particle files
class ParticlesTest : public HubTest {
	protected:
	void SetUp() override {
		HubTest::SetUp();
		hub->addPath(SAIL_SOURCE_DIR "/data");
		hub->shaders.addPath(SAIL_SOURCE_DIR "/data/shaders");
		particle::registerTypes();
		captureOutput();
		bool loaded = hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml");
		std::string printed = capturedOutput();
		ASSERT_TRUE(loaded);
		ASSERT_EQ(printed, "");
		base::seedRandom(7);
	}
	void TearDown() override {
		// The nodes go with the scene, while the context still exists
		delete scene;
		scene = nullptr;
		HubTest::TearDown();
	}
	static void step(float dt, const float* camera = nullptr) { Particles::getManager().update(dt, camera); }
	/// A node of the named system under the scene root
	Particles* effect(const char* system) { return Particles::create(system, scene->getRoot()); }

	base::Scene* scene = new base::Scene();

	/// Draws the scene through the game's compositor graph, the way the program does
	struct Renderer {
		static constexpr int width = 160, height = 120;
		base::Camera camera{50.0f, (float)width / height, 0.1f, 100.0f};
		base::CompositorChain chain;
		base::FrameBuffer target{width, height, base::Texture::RGBA8, base::Texture::D24};
		base::RenderQueue queue;
		std::vector<unsigned char> pixels;

		explicit Renderer(base::CompositorGraph* graph) : chain(graph) {
			camera.lookAt(vec3(0, 1.8f, 7), vec3(0, 1.2f, 0));
			chain.setDefaultCamera(&camera);
		}
		/// Renders and reads back the scene image, keeping it as a PNG beside the test binary
		void render(base::Scene* scene, const std::string& png) {
			scene->update();
			chain.execute(&target, scene, &queue);
			queue.getState().reset();
			base::FrameBuffer* image = chain.getFrameBuffer("scene", "colour");
			ASSERT_NE(image, nullptr);
			image->bind();
			pixels.assign((size_t)width * height * 4, 0);
			glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
			EXPECT_EQ(saveFrame(width, height, png.c_str()), 0);
			base::FrameBuffer::getScreen()->bind();
		}
		/// Pixels that stand out from the sea-grey background
		int changed() const {
			const unsigned char background[3] = {0x40, 0x60, 0x80};
			return countChanged(pixels, background);
		}
		/// RGB of the pixel where a world point lands
		const unsigned char* at(const vec3& world) const {
			vec3 p = camera.project(world, Point(width, height));
			int x = (int)p.x, y = (int)p.y;
			return &pixels[((size_t)y * width + x) * 4];
		}
	};
};

}

TEST_F(ParticlesTest, EffectsAreBurstsOfSprites) {
	for(const char* name: EFFECTS) {
		captureOutput();
		particle::System* system = hub->particles.get(name);
		EXPECT_EQ(capturedOutput(), "") << name;
		ASSERT_NE(system, nullptr) << name;
		EXPECT_GE(system->getEmitters().size(), 2u) << name;
		EXPECT_GE(system->getPoolSize(), 500) << name;
		for(particle::Emitter* e: system->getEmitters()) {
			// Nothing flows by rate: the game plays each effect by bursting it
			EXPECT_EQ(e->rate.getMode(), particle::Value::CONSTANT) << name;
			EXPECT_EQ(e->rate.evaluate(0), 0) << name;
			EXPECT_GE(e->count, 5) << name;
			EXPECT_FALSE(e->getAffectors().empty()) << name;
			ASSERT_NE(e->getRenderer(), nullptr) << name;
			EXPECT_NE(dynamic_cast<particle::SpriteRenderer*>(e->getRenderer()), nullptr) << name;
		}
	}
}

TEST_F(ParticlesTest, DrawablesFollowTheRenderersAndUploadEachFrame) {
	write("mixed.pt", "system = { emitters = [\n"
	                  " { particle = { type = \"SpriteRenderer\" } type = \"PointEmitter\" rate = 0 count = 3 life = 10 },\n"
	                  " { particle = { type = \"InstanceRenderer\" mesh = \"models/crate.qmf\" } type = \"PointEmitter\" rate = 0 count = 10 life = 0.5 },\n"
	                  " { particle = { type = \"InstanceRenderer\" mesh = \"models/crate.qmf\" material = \"flat\" } type = \"PointEmitter\" rate = 0 },\n"
	                  " { particle = { type = \"QuadRenderer\" material = \"#203040\" } type = \"PointEmitter\" rate = 0 },\n"
	                  " { particle = { type = \"RibbonRenderer\" } type = \"PointEmitter\" rate = 0 }\n"
	                  "] }");
	captureOutput();
	Particles* node = effect("mixed.pt");
	// Only the mesh given a material whose shader lacks the instance attributes complains
	EXPECT_EQ(capturedOutput(), "Loaded " SAIL_SOURCE_DIR "/data/models/crate.qmf\n"
	                               "Error: Custom shader attribute 'loc' not found.\n"
	                               "Error: Custom shader attribute 'scale' not found.\n"
	                               "Error: Custom shader attribute 'rot' not found.\n"
	                               "Error: Custom shader attribute 'col' not found.\n");
	ASSERT_NE(node->getSystem(), nullptr);
	EXPECT_STREQ(node->getName(), "mixed.pt");
	ASSERT_EQ(node->getBufferCount(), 5u);
	EXPECT_EQ(node->getDrawableCount(), 5u);

	Particles::RendererDrawable* sprites = node->getRendererDrawable(0);
	Particles::RendererDrawable* instances = node->getRendererDrawable(1);
	Particles::RendererDrawable* flat = node->getRendererDrawable(2);
	Particles::RendererDrawable* quads = node->getRendererDrawable(3);
	Particles::RendererDrawable* ribbon = node->getRendererDrawable(4);
	ASSERT_TRUE(sprites && instances && flat && quads && ribbon);
	EXPECT_EQ(node->getRendererDrawable(5), nullptr);
	// Materials: the defaults by kind, a named material, and a flat colour made from the default
	EXPECT_EQ(sprites->drawable->getMaterial(), hub->materials.getExisting("particle.mat"));
	EXPECT_EQ(instances->drawable->getMaterial(), hub->materials.getExisting("particleinst.mat"));
	EXPECT_NE(instances->drawable->getMaterial(), nullptr);
	EXPECT_EQ(flat->drawable->getMaterial(), hub->materials.getExisting("flat"));
	EXPECT_EQ(quads->drawable->getMaterial(), hub->materials.getExisting("#203040"));
	EXPECT_NE(quads->drawable->getMaterial(), nullptr);
	EXPECT_EQ(ribbon->drawable->getMaterial(), hub->materials.getExisting("ribbon.mat"));
	EXPECT_NE(ribbon->drawable->getMaterial(), nullptr);
	// Queues, primitives and the instance layout
	EXPECT_EQ(sprites->drawable->getQueue(), 6u);
	EXPECT_EQ(quads->drawable->getQueue(), 6u);
	EXPECT_EQ(sprites->mesh->getPrimitive(), base::Mesh::TRIANGLES);
	EXPECT_EQ(ribbon->mesh->getPrimitive(), base::Mesh::TRIANGLE_STRIP);
	EXPECT_EQ(ribbon->drawable->getQueue(), 6u);
	EXPECT_EQ(instances->drawable->getQueue(), 0u);
	EXPECT_TRUE(instances->instanced);
	EXPECT_EQ(instances->vertexSize, 44);
	EXPECT_EQ(instances->drawable->getInstanceBuffer(), instances->buffer);
	EXPECT_EQ(instances->drawable->getMesh(), hub->models.get("models/crate.qmf")->getMesh(0));
	EXPECT_EQ(sprites->vertexSize, 24);

	// Nothing alive: nothing drawn
	step(1 / 60.f);
	for(auto* r: {sprites, instances, flat, quads, ribbon}) EXPECT_FALSE(r->drawable->isVisible());

	// A burst with a velocity, at a moved node; the next frame uploads what it wrote
	node->setTransform(vec3(5, 1, -2), Quaternion(), vec3(0, 6, 0));
	EXPECT_TRUE(node->getDerivedTransform().getTranslation() == vec3(5, 1, -2));
	EXPECT_EQ(node->getParticleCount(), 3u + 10 + 1 + 1 + 1);
	step(0.1f);
	EXPECT_TRUE(sprites->drawable->isVisible());
	EXPECT_TRUE(instances->drawable->isVisible());
	EXPECT_EQ(sprites->buffer->getVertexCount(), 18u);
	EXPECT_EQ(sprites->mesh->getVertexCount(), 18);
	EXPECT_EQ(sprites->buffer->getSize(), 18u * 24);
	EXPECT_EQ(instances->drawable->getInstanceCount(), 10u);
	EXPECT_EQ(instances->buffer->getSize(), 440u);
	EXPECT_TRUE(ribbon->drawable->isVisible());
	EXPECT_EQ(ribbon->buffer->getVertexCount(), 2u);
	// Particles are in world space: the drawables draw them without the node's transform
	const Matrix& drawn = sprites->drawable->getTransform();
	EXPECT_EQ(memcmp(drawn.m, Matrix().m, sizeof(drawn.m)), 0);
	const float* loc = (const float*)instances->buffer->getData();
	EXPECT_NEAR(loc[0], 5, 1e-4f);
	EXPECT_NEAR(loc[1], 1 + 0.6f, 1e-4f) << "moved by the inherited velocity";
	EXPECT_NEAR(loc[2], -2, 1e-4f);

	// The short-lived instances die and their drawable hides; the sprites stay
	for(int i = 0; i < 40; ++i) step(1 / 60.f);
	EXPECT_FALSE(instances->drawable->isVisible());
	EXPECT_TRUE(sprites->drawable->isVisible());
	EXPECT_EQ(sprites->buffer->getVertexCount(), 18u);

	// A rebuild makes the drawables anew, without leaving the old ones attached
	node->rebuild();
	EXPECT_EQ(node->getDrawableCount(), 5u);
	EXPECT_EQ(node->getParticleCount(), 0u);
	// Drawables deleted through the node, as the program does at exit, are not deleted again
	scene->getRoot()->deleteDrawables(true);
	EXPECT_EQ(node->getDrawableCount(), 0u);
}

TEST_F(ParticlesTest, MissingSystemsAndMeshes) {
	captureOutput();
	Particles* none = effect("nowhere.pt");
	EXPECT_EQ(capturedOutput(), "ParticleLoader: File not found nowhere.pt\n");
	EXPECT_EQ(none->getSystem(), nullptr);
	none->setTransform(vec3(1, 2, 3), Quaternion(), vec3());
	step(0.1f);
	EXPECT_EQ(none->getParticleCount(), 0u);
	EXPECT_EQ(none->getDrawableCount(), 0u);

	write("lost.pt", "system = { emitters = [\n"
	                 " { particle = { type = \"InstanceRenderer\" mesh = \"gone.qmf\" } type = \"PointEmitter\" rate = 0 },\n"
	                 " { particle = { type = \"InstanceRenderer\" } type = \"PointEmitter\" rate = 0 },\n"
	                 " { particle = { type = \"SpriteRenderer\" } type = \"PointEmitter\" rate = 0 } ] }");
	captureOutput();
	Particles* lost = effect("lost.pt");
	std::string printed = capturedOutput();
	EXPECT_NE(printed.find("Failed to load mesh 'gone.qmf'\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Failed to load mesh ''\n"), std::string::npos) << printed;
	EXPECT_EQ(lost->getDrawableCount(), 1u);
	// The others are still simulated, and the sprites drawn
	lost->setTransform(vec3(), Quaternion(), vec3());
	step(0.1f);
	EXPECT_EQ(lost->getParticleCount(), 3u);
	EXPECT_TRUE(lost->getRendererDrawable(2)->drawable->isVisible());
}

// Each effect burst in front of a camera through the game's compositor graph: particles show in
// the first frames and are gone once their lives are over
TEST_F(ParticlesTest, EffectsAppearAndFade) {
	Renderer r(hub->graphs.getExisting("Main"));
	ASSERT_TRUE(r.chain.build(r.width, r.height));
	base::Camera& camera = r.camera;
	auto render = [&](const std::string& png) {
		r.render(scene, png);
		return r.changed();
	};

	for(const char* name: EFFECTS) {
		std::string stem = std::string("particles_") + std::string(name, strlen(name) - 3);
		Particles* node = effect(name);
		ASSERT_NE(node->getSystem(), nullptr) << name;
		EXPECT_EQ(render(stem + "_before.png"), 0) << name;
		node->setTransform(vec3(0, 0.5f, 0), Quaternion(), vec3());
		for(int i = 0; i < 12; ++i) step(1 / 60.f, camera.getTransform().m);
		int early = render(stem + "_burst.png");
		EXPECT_GT(early, 150) << name;
		for(int i = 0; i < 48; ++i) step(1 / 60.f, camera.getTransform().m);
		int later = render(stem + "_later.png");
		EXPECT_GT(later, 0) << name;
		for(int i = 0; i < 180; ++i) step(1 / 60.f, camera.getTransform().m);
		EXPECT_EQ(node->getParticleCount(), 0u) << name;
		EXPECT_EQ(render(stem + "_faded.png"), 0) << name;
		EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0) << name;
		delete node;
	}
}

// Meshes thrown as particles: each instance stands where its particle is, scaled and tinted by it
TEST_F(ParticlesTest, InstancesDrawTheirMeshAtEachParticle) {
	write("crates.pt", "system = { emitters = [ { particle = { type = \"InstanceRenderer\" mesh = \"models/crate.qmf\" }\n"
	                   " type = \"BoxEmitter\" rate = 0 count = 2 size = { x = 4 y = 0 z = 0 } scale = 0.6 life = 10 colour = 0xFFFF2020 } ] }");
	captureOutput();
	Particles* node = effect("crates.pt");
	capturedOutput();
	Renderer r(hub->graphs.getExisting("Main"));
	ASSERT_TRUE(r.chain.build(r.width, r.height));
	node->setTransform(vec3(0, 0.5f, 0), Quaternion(), vec3());
	step(1 / 60.f, r.camera.getTransform().m);
	ASSERT_EQ(node->getParticleCount(), 2u);
	r.render(scene, "particles_instances.png");
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
	// Red crates, lit, where the two particles are
	for(uint32_t slot: node->getEmitterState(0).live) {
		const particle::Particle& p = node->getParticle(slot);
		const unsigned char* pixel = r.at(p.position + vec3(0, 0.3f, 0));
		EXPECT_GT(pixel[0], pixel[2] + 40) << (int)pixel[0] << " " << (int)pixel[1] << " " << (int)pixel[2];
		EXPECT_GT(pixel[0], pixel[1] + 40);
	}
	EXPECT_GT(r.changed(), 100);
}

// A trail drawn out by a moving node: a ribbon through its particles, in the ribbon material,
// lighter than the background along the path it took and nowhere else; it fades once the node stops
TEST_F(ParticlesTest, RibbonsTrailAMovingNode) {
	write("streak.pt", "system = { emitters = [ { particle = { type = \"RibbonRenderer\" }\n"
	                   " type = \"PointEmitter\" rate = 30 inheritVelocity = 0 life = 1 scale = 0.15 colour = 0xE0FFFFFF } ] }");
	Particles* node = effect("streak.pt");
	Renderer r(hub->graphs.getExisting("Main"));
	ASSERT_TRUE(r.chain.build(r.width, r.height));
	const float* camera = r.camera.getTransform().m;
	// Left to right and rising, over half a second
	auto path = [](float t) { return vec3(-2.5f + 10 * t, 0.6f + 2 * t, 0); };
	for(int i = 0; i <= 30; ++i) {
		node->moveTo(path(i / 60.f), vec3(10, 2, 0));
		step(1 / 60.f, camera);
	}
	Particles::RendererDrawable* ribbon = node->getRendererDrawable(0);
	ASSERT_NE(ribbon, nullptr);
	EXPECT_EQ(ribbon->drawable->getMaterial(), hub->materials.getExisting("ribbon.mat"));
	EXPECT_GE(node->getParticleCount(), 14u);
	EXPECT_EQ(ribbon->buffer->getVertexCount(), node->getParticleCount() * 2);
	r.render(scene, "particles_ribbon.png");
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
	// The middle of the path is covered, light grey over the blue-grey background
	for(float t: {0.15f, 0.25f, 0.35f}) {
		const unsigned char* pixel = r.at(path(t));
		EXPECT_GT(pixel[0], 0x40 + 40) << t << ": " << (int)pixel[0] << " " << (int)pixel[1] << " " << (int)pixel[2];
		EXPECT_GT(pixel[1], 0x60 + 30) << t;
	}
	// Well off the path (below its middle) and beyond its end, nothing
	for(vec3 off: {path(0.25f) - vec3(0, 1, 0), path(0.9f)}) {
		const unsigned char* pixel = r.at(off);
		EXPECT_EQ(pixel[0], 0x40) << off.x << " " << off.y;
	}
	EXPECT_GT(r.changed(), 80);
	EXPECT_LT(r.changed(), r.width * r.height / 6) << "a thin strip, not a sheet";

	node->stopEmitting();
	for(int i = 0; i < 70; ++i) step(1 / 60.f, camera);
	EXPECT_EQ(node->getParticleCount(), 0u);
	r.render(scene, "particles_ribbon_faded.png");
	EXPECT_EQ(r.changed(), 0);
}

// The game's cannon balls draw a smoke trail while they fly; it stops when the ball falls into
// the sea, fades, and its node goes
TEST_F(ParticlesTest, CannonBallsLeaveTrails) {
	script::Variable data;
	data.makeObject();
	World world(data, scene->getRoot());
	World::setEffectFactory(Particles::create);
	Renderer r(hub->graphs.getExisting("Main"));
	ASSERT_TRUE(r.chain.build(r.width, r.height));
	const float* camera = r.camera.getTransform().m;
	CannonBall* ball = new CannonBall(nullptr, vec3(-3, 1.5f, 0), vec3(8, 3, 0));
	world.addObject(ball);
	world.processEvents();
	EXPECT_EQ(world.getTrailCount(), 1);
	size_t nodes = scene->getRoot()->getChildCount();
	auto frame = [&] {
		world.update(1 / 60.f);
		step(1 / 60.f, camera);
	};
	for(int i = 0; i < 25; ++i) frame();
	ASSERT_EQ(world.getObjects().size(), 1u) << "still flying";
	r.render(scene, "particles_trail.png");
	EXPECT_GT(r.changed(), 60);
	// Into the sea: the trail stays while it fades, then goes
	int frames = 0;
	while(!world.getObjects().empty() && frames++ < 120) frame();
	ASSERT_TRUE(world.getObjects().empty());
	EXPECT_EQ(world.getTrailCount(), 1);
	for(int i = 0; i < 60; ++i) frame();
	EXPECT_EQ(world.getTrailCount(), 0);
	EXPECT_EQ(scene->getRoot()->getChildCount(), nodes - 1) << "the trail's node is deleted; the splash stays";
	World::setEffectFactory(nullptr);
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
}
