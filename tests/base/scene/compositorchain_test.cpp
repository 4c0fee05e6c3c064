/*
 * Builds compositor chains in a real OpenGL context, runs them into an offscreen frame buffer and
 * checks both the order of the passes and the resulting pixels. A test links compositors into a
 * graph that ends at Compositor::getOutput(), build() turns the graph into a list of passes and
 * frame buffers for a given size, and execute() runs the passes into the target it is handed. The
 * fill passes share one static log of their runs, which the fixture empties before each test.
 * Placeholder textures live in a registry shared by the whole program, so their handles are
 * checked as chains are rebuilt, cleared and destroyed.
 */
#include "glfixture.h"
#include "printed.h"
#include "platform/platform.h"
#include <base/camera.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <base/compositortextureregistry.h>
#include <base/framebuffer.h>
#include <base/image.h>
#include <base/renderqueue.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using base::Compositor;
using base::CompositorChain;
using base::CompositorGraph;
using base::FrameBuffer;
using base::Texture;

namespace {
/// Fills its target with one colour and notes what it saw
struct FillPass : base::CompositorPass {
	struct Run {
		const FillPass* pass;
		FrameBuffer* target;
		int viewport[4];
		const base::Camera* camera;
	};
	// Shared by all fill passes, so its order is the order of execution across compositors.
	static std::vector<Run> runs;
	unsigned colour;
	const char* camera;
	explicit FillPass(unsigned rgba, const char* camera = nullptr) : colour(rgba), camera(camera) {}
	void execute(FrameBuffer* target, const int* viewport, base::RenderQueue*, const base::Camera* cam, base::Scene*) override {
		runs.push_back(Run { this, target, { viewport[0], viewport[1], viewport[2], viewport[3] }, cam });
		target->bind(viewport[0], viewport[1], viewport[2], viewport[3]);
		// The colour is packed as red, green, blue, alpha from the top byte down, the same order
		// readPixel returns. The shift binds tighter than the mask, so 0x002200ff gives green 0x22
		// / 255.
		glClearColor((colour >> 24) / 255.0f, (colour >> 16 & 0xff) / 255.0f, (colour >> 8 & 0xff) / 255.0f, (colour & 0xff) / 255.0f);
		// glClear ignores the viewport, so the whole target is filled whatever rectangle was
		// bound.
		glClear(GL_COLOR_BUFFER_BIT);
	}
	// Null leaves the choice to the chain, which then uses its default camera.
	const char* getCamera() const override { return camera; }
};
std::vector<FillPass::Run> FillPass::runs;

}

class CompositorChainGL : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		FillPass::runs.clear();
		// Needs the context that the base SetUp has made, and is deleted before the base TearDown
		// for the same reason.
		target = new FrameBuffer(WIDTH, HEIGHT, Texture::RGBA8, Texture::D24);
	}
	void TearDown() override {
		delete target;
		FrameBuffer::getScreen()->bind();
		// A GL error left behind by the test body makes the test fail here, before the base
		// fixture is torn down.
		EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}
	/// Reads the frame buffer and keeps it as a PNG beside the tests for a person to look at
	unsigned pixelOf(FrameBuffer* fb, int x, int y, const char* png) {
		// Pixels are read from whichever frame buffer is bound, so this one is bound first and the
		// screen afterwards.
		fb->bind();
		unsigned p = readPixel(x, y);
		saveFrame(fb->getWidth(), fb->getHeight(), (std::string("compositor_") + png + ".png").c_str());
		FrameBuffer::getScreen()->bind();
		return p;
	}
	/// A compositor with one output connector "out" carrying buffer name "out"
	Compositor* make(const char* name, unsigned colour, const char* buffer = "out") {
		Compositor* c = new Compositor(name);
		// The fixture owns the compositors and deletes them in its destructor. The graphs and
		// chains that point to them are locals of the test body and are gone by then.
		owned.push_back(c);
		c->addOutput("out", buffer);
		// Colour 0 makes a compositor without a pass. The pass draws into the same buffer name
		// that the output connector carries.
		if(colour) c->addPass(buffer, new FillPass(colour));
		return c;
	}
	~CompositorChainGL() override {
		for(Compositor* c : owned) delete c;
	}
	FrameBuffer* target = nullptr;
	std::vector<Compositor*> owned;
};

TEST_F(CompositorChainGL, TwoCompositorsThroughARelativeBuffer) {
	// "scene" draws into a half-size buffer that "post" reads and then fills the output from
	Compositor* scene = make("scene", 0xff0000ff, "half");
	scene->addRelativeBuffer("half", 0.5f, 0.5f, Texture::RGBA8);
	Compositor* post = new Compositor("post");
	owned.push_back(post);
	post->addInput("in", "half");
	post->addOutput("out", "final");
	post->addPass("final", new FillPass(0x00ff00ff));
	CompositorGraph graph;
	graph.link(scene, post);
	graph.link(post, Compositor::getOutput());
	// Asked for before the chain exists: the placeholder object stays the same, and only its
	// handle changes as chains run.
	base::Texture* exposed = base::CompositorTextureRegistry::getInstance().getTexture("half", 0);

	CompositorChain chain(&graph);
	ASSERT_TRUE(chain.build(948, 533));
	ASSERT_EQ(chain.getPassCount(), 2);
	ASSERT_EQ(chain.getFrameBufferCount(), 1);
	FrameBuffer* half = chain.getPassTarget(0);
	ASSERT_NE(half, nullptr);
	EXPECT_EQ(half->getWidth(), 474);
	// Half of 533 is 266.5, and the fraction is dropped.
	EXPECT_EQ(half->getHeight(), 266);
	// A null pass target stands for the frame buffer given to execute(). The buffer "final" leads
	// straight to the output, so it gets none of its own, and the lookup by name below returns
	// null as well.
	EXPECT_EQ(chain.getPassTarget(1), nullptr);
	EXPECT_EQ(chain.getFrameBuffer("scene", "half"), half);
	EXPECT_EQ(chain.getFrameBuffer("post", "final"), nullptr);

	chain.execute(target, nullptr, nullptr);
	ASSERT_EQ(FillPass::runs.size(), 2u);
	EXPECT_EQ(FillPass::runs[0].target, half);
	EXPECT_EQ(FillPass::runs[0].viewport[2], 474);
	EXPECT_EQ(FillPass::runs[1].target, target);
	// The consumer samples the producer's colour attachment through the placeholder
	EXPECT_EQ(exposed->getHandle(), half->getTexture(0).getHandle());
	EXPECT_EQ(pixelOf(half, 10, 10, "relative_half"), 0xff0000ffu);
	EXPECT_EQ(pixelOf(target, 10, 10, "relative_output"), 0x00ff00ffu);

	// Rebuilding at a new size remakes the buffer and frees the old textures
	unsigned oldTexture = half->getTexture(0).getHandle();
	// The rebuild replaces the frame buffer, so the pointer in half must not be used from here on.
	// The tests below ask the chain for the new one, and the old texture is known only by the
	// saved number.
	ASSERT_TRUE(chain.build(100, 60));
	EXPECT_EQ(chain.getPassTarget(0)->getWidth(), 50);
	EXPECT_EQ(chain.getPassTarget(0)->getHeight(), 30);
	EXPECT_EQ(chain.getFrameBufferCount(), 1);
	EXPECT_FALSE(glIsTexture(oldTexture));
	// No placeholder keeps a deleted texture name, whether the chain is rebuilt, cleared or deleted
	EXPECT_EQ(exposed->getHandle(), 0u);
	// Building alone leaves the placeholder empty; it receives the new texture when the chain
	// runs.
	chain.execute(target, nullptr, nullptr);
	EXPECT_EQ(exposed->getHandle(), chain.getPassTarget(0)->getTexture(0).getHandle());
	chain.clear();
	EXPECT_EQ(exposed->getHandle(), 0u);
	{
		// The inner scope destroys this chain after it has run, which must empty the placeholder
		// just as clear() does.
		CompositorChain other(&graph);
		ASSERT_TRUE(other.build(100, 60));
		other.execute(target, nullptr, nullptr);
		EXPECT_NE(exposed->getHandle(), 0u);
	}
	EXPECT_EQ(exposed->getHandle(), 0u);
}

TEST_F(CompositorChainGL, InPlaceCompositorsShareTheOutput) {
	Compositor* a = make("a", 0x110000ff, "N");
	Compositor* b = make("b", 0x002200ff, "N");
	// The second compositor reads and writes the same buffer name. As that buffer ends at the
	// output, both passes draw straight into the target without a frame buffer between them, and
	// the later fill is the one that stays.
	b->addInput("in", "N");
	CompositorGraph graph;
	graph.link(a, b);
	graph.link(b, Compositor::getOutput());
	CompositorChain chain(&graph);
	ASSERT_TRUE(chain.build(WIDTH, HEIGHT));
	EXPECT_EQ(chain.getFrameBufferCount(), 0);
	chain.execute(target, nullptr, nullptr);
	ASSERT_EQ(FillPass::runs.size(), 2u);
	EXPECT_EQ(FillPass::runs[0].pass, a->getPass(0));
	EXPECT_EQ(FillPass::runs[1].pass, b->getPass(0));
	EXPECT_EQ(FillPass::runs[0].target, target);
	EXPECT_EQ(pixelOf(target, 1, 1, "in_place"), 0x002200ffu);
}

TEST_F(CompositorChainGL, GraphErrors) {
	struct Case {
		const char* name;
		const char* message;
	};
	const Case cases[] = {
		{ "unlinked", "Error: Compositor chain not linked to output\n" },
		{ "cycle", "Error: Compositor link failed\n" },
		{ "two-cycle", "Error: Compositor output B:out has no data\n" },
		{ "feedback", "Error: Compositor output A:out has no data\n" },
		{ "two-into-one", "Error: Compositor output first:out has no data\n" },
	};
	for(const Case& k : cases) {
		CompositorGraph graph;
		// Copied into a string so that the comparisons below look at the text and not at the
		// pointer.
		std::string name = k.name;
		if(name == "unlinked") {
			graph.addNode(make("lonely", 0xffffffff));
			graph.addNode(Compositor::getOutput());
		}
		else if(name == "cycle") {
			// A feeds the output, B feeds A and C, C feeds B
			Compositor* a = make("A", 0x10);
			a->addInput("b");
			Compositor* b = make("B", 0x20);
			Compositor* c = make("C", 0x30);
			c->addInput("out");
			b->addInput("c");
			graph.link(a, Compositor::getOutput());
			graph.link(b, a, "out", "b");
			graph.link(b, c);
			graph.link(c, b, "out", "c");
		}
		else if(name == "two-cycle") {
			// The colours in these cases only need to be non-zero, so that make() adds a pass;
			// nothing is ever drawn.
			Compositor* a = make("A", 0x10);
			a->addInput("b");
			Compositor* b = make("B", 0x20);
			b->addInput("a");
			graph.link(b, Compositor::getOutput());
			graph.link(b, a, "out", "b");
			graph.link(a, b, "out", "a");
		}
		else if(name == "feedback") {
			// A feeds both the output and B, B feeds A
			Compositor* a = make("A", 0x10);
			a->addInput("b");
			Compositor* b = make("B", 0x20);
			b->addInput("a");
			graph.link(a, Compositor::getOutput());
			graph.link(a, b, "out", "a");
			graph.link(b, a, "out", "b");
		}
		else {
			Compositor* first = make("first", 0x10);
			Compositor* second = make("second", 0x20);
			Compositor* sink = make("sink", 0x30);
			sink->addInput("in");
			// Both links go into the same input of the sink; the build fails and names the first
			// compositor's output.
			graph.link(first, sink, "out", "in");
			graph.link(second, sink, "out", "in");
			graph.link(sink, Compositor::getOutput());
		}
		CompositorChain chain(&graph);
		bool built = true;
		// The flag starts as true and is written through the lambda's reference, so the check
		// below fails unless build() itself returned false.
		std::string said = printed([&] { built = chain.build(WIDTH, HEIGHT); });
		EXPECT_FALSE(built) << k.name;
		EXPECT_NE(said.find(k.message), std::string::npos) << k.name << ": " << said;
		EXPECT_FALSE(chain.isBuilt());
		EXPECT_EQ(chain.getPassCount(), 0) << k.name;
		// A chain whose build failed holds no passes, and running it must do nothing.
		chain.execute(target, nullptr, nullptr);
		EXPECT_TRUE(FillPass::runs.empty()) << k.name;
	}
	CompositorChain none(nullptr);
	EXPECT_EQ(printed([&] { none.build(1, 1); }), "Error: No compositor data\n");
}

TEST_F(CompositorChainGL, WarningsDoNotStopTheBuild) {
	Compositor* idle = make("idle", 0);
	idle->addInput("spare");
	// No buffer called "missing" exists, so the pass is reported and dropped. With the unlinked
	// input this gives three messages, yet build() still succeeds, with an empty pass list.
	idle->addPass("missing", new FillPass(0xff));
	CompositorGraph graph;
	graph.link(idle, Compositor::getOutput());
	CompositorChain chain(&graph);
	bool built = false;
	std::string said = printed([&] { built = chain.build(WIDTH, HEIGHT); });
	EXPECT_TRUE(built);
	EXPECT_NE(said.find("Error: Compositor has no target buffer missing\n"), std::string::npos) << said;
	EXPECT_NE(said.find("Compositor idle has no valid passes\n"), std::string::npos) << said;
	EXPECT_NE(said.find("Warning: Compositior idle input 'spare' not connected\n"), std::string::npos) << said;
	EXPECT_EQ(chain.getPassCount(), 0);
}

TEST_F(CompositorChainGL, UnnamedPassesDrawFromTheDefaultCamera) {
	Compositor* c = make("c", 0x01);
	// The named camera applies to this pass alone: the pass after it must go back to the default
	// camera and not keep the reflection.
	c->addPass("out", new FillPass(0x02, "reflect"));
	c->addPass("out", new FillPass(0x03));
	CompositorGraph graph;
	graph.link(c, Compositor::getOutput());
	CompositorChain chain(&graph);
	ASSERT_TRUE(chain.build(WIDTH, HEIGHT));
	base::Camera main, reflection;
	chain.setDefaultCamera(&main);
	chain.setCamera("reflect", &reflection);
	chain.execute(target, nullptr, nullptr);
	ASSERT_EQ(FillPass::runs.size(), 3u);
	EXPECT_EQ(FillPass::runs[0].camera, &main);
	EXPECT_EQ(FillPass::runs[1].camera, &reflection);
	EXPECT_EQ(FillPass::runs[2].camera, &main);

	CompositorChain copy(&graph);
	// Copies the camera assignments from the other chain; the default camera is kept under the
	// name "default", and an unknown name gives null.
	copy.copyCameras(&chain);
	EXPECT_EQ(copy.getCamera("reflect"), &reflection);
	EXPECT_EQ(copy.getCamera("default"), &main);
	EXPECT_EQ(copy.getCamera("other"), nullptr);
}

TEST(CompositorRegistry, PlaceholdersByNameAndKey) {
	base::CompositorTextureRegistry& r = base::CompositorTextureRegistry::getInstance();
	// The registry outlives each test and hands out indices in order of first use, so these names
	// must be ones that no earlier test has asked for.
	int first = r.getIndex("registry-first");
	EXPECT_EQ(r.getIndex("registry-second"), first + 1);
	EXPECT_EQ(r.getIndex("registry-first"), first);
	Texture* colour = r.getTexture("registry-first", 0);
	EXPECT_EQ(r.getTexture(first, 0), colour);
	// Key -1 is the depth attachment, while 0 and up are the colour attachments.
	Texture* depth = r.getTexture(first, -1);
	EXPECT_NE(depth, colour);
	// The number 77 is never used with OpenGL, so this test needs no context. Binding a plain
	// texture fills the placeholder for key 0 and leaves the depth one empty.
	Texture t = Texture::wrap(77, Texture::TEX2D);
	r.bindTexture(first, t);
	EXPECT_EQ(colour->getHandle(), 77u);
	EXPECT_EQ(depth->getHandle(), 0u);
	r.reset(first);
	EXPECT_EQ(colour->getHandle(), 0u);
	r.bindTexture(1000, t); // beyond the lists: nothing
}

TEST_F(CompositorChainGL, RegistryBindsFrameBufferAttachments) {
	base::CompositorTextureRegistry& r = base::CompositorTextureRegistry::getInstance();
	int index = r.getIndex("registry-fb");
	Texture* colour = r.getTexture(index, 0);
	Texture* depth = r.getTexture(index, -1);
	Texture* second = r.getTexture(index, 1);
	// Each placeholder asked for under this index takes the matching attachment. The target has a
	// single colour texture, so key 1 is reported and stays empty.
	std::string said = printed([&] { r.bindFrameBuffer(index, target); });
	EXPECT_EQ(colour->getHandle(), target->getTexture(0).getHandle());
	EXPECT_EQ(depth->getHandle(), target->getDepthTexture().getHandle());
	EXPECT_EQ(second->getHandle(), 0u);
	EXPECT_EQ(said, "Error: Compositor exposed texture not part of framebuffer registry-fb:1\n");
	r.reset(index);
	EXPECT_EQ(colour->getHandle(), 0u);
}

TEST_F(CompositorChainGL, DefaultChainClearsToDeepBlue) {
	CompositorChain* chain = CompositorChain::createDefault();
	ASSERT_TRUE(chain->isBuilt());
	EXPECT_EQ(chain->getFrameBufferCount(), 0);
	base::RenderQueue queue;
	chain->execute(target, nullptr, &queue);
	queue.getState().reset();
	// The default clear colour: blue 0x20, which is 32, with alpha 0.
	EXPECT_EQ(pixelOf(target, 5, 5, "default"), 0x00002000u);
	// The chain made by createDefault() belongs to the caller.
	delete chain;
}

TEST_F(CompositorChainGL, ClearInsideAViewportScissorsAndRestoresMasks) {
	base::CompositorPassClear clear(1, 0xff00ff00u);
	target->bind();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	// Green is masked off on purpose: the pass must open the colour mask to write its green and
	// then put this mask back.
	glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
	// glClear is not held back by a viewport, only by a scissor rectangle. Pixel (2, 2) lies
	// inside these 8 by 8 pixels and turns green, while (20, 20) keeps the black from before.
	int viewport[4] = { 0, 0, 8, 8 };
	base::RenderQueue queue;
	clear.execute(target, viewport, &queue, nullptr, nullptr);
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	GLboolean mask[4];
	glGetBooleanv(GL_COLOR_WRITEMASK, mask);
	EXPECT_FALSE(mask[1]);
	// The mask belongs to the context, so it is opened again for whatever draws next.
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	EXPECT_EQ(pixelOf(target, 2, 2, "clear_viewport"), 0x00ff00ffu);
	EXPECT_EQ(pixelOf(target, 20, 20, "clear_viewport"), 0x000000ffu);
}
