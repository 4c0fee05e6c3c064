/*
 * Checks the data that describes compositors, the graph that links them and the passes they own,
 * without drawing anything. The tests build small objects by hand and read them back, and
 * printed() returns the text written while its lambda runs, so messages can be compared exactly.
 * Several tests fix what remains after a bad call, since some calls print an error and still store
 * an entry.
 */
#include <base/compositor.h>
#include "printed.h"
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <gtest/gtest.h>
#include <string>

using base::Compositor;
using base::CompositorGraph;
using base::Texture;

namespace {
// Counts its resolve calls, and its destruction through an outside counter. That counter must
// outlive the pass, because the destructor writes to it.
struct CountingPass : base::CompositorPass {
	int* deleted;
	int resolved = 0;
	explicit CountingPass(int* d = nullptr) : deleted(d) {}
	~CountingPass() override { if(deleted) ++*deleted; }
	void execute(base::FrameBuffer*, const int*, base::RenderQueue*, const base::Camera*, base::Scene*) override {}
	void resolve(base::CompositorResolver*) override { ++resolved; }
};

}

TEST(CompositorData, ConnectorSubscripts) {
	Compositor c("c");
	struct Case { const char* name; const char* text; const char* buffer; int subscript; const char* message; };
	// "depth" is stored as 1 and colour subscript 2 as 4, while 0 means no subscript. A bad
	// subscript prints an error, yet the connector is still added with 0. A null text makes the
	// connector's own name the buffer name.
	const Case cases[] = {
		{ "d", "B:depth", "B", 1, "" },
		{ "two", "B:2", "B", 4, "" },
		{ "seven", "B:7", "B", 0, "Error: Invalid connector subscript '7'\n" },
		{ "word", "B:x1", "B", 0, "Error: Invalid connector subscript 'x1'\n" },
		{ "plain", "Plain", "Plain", 0, "" },
		{ "own", nullptr, "own", 0, "" },
	};
	for(const Case& k : cases) {
		EXPECT_EQ(printed([&] { c.addOutput(k.name, k.text); }), k.message) << k.name;
		int i = c.findOutput(k.name);
		ASSERT_GE(i, 0) << k.name;
		EXPECT_STREQ(c.getOutputs()[i].buffer.str(), k.buffer) << k.name;
		EXPECT_EQ(c.getOutputs()[i].subscript, k.subscript) << k.name;
	}
}

TEST(CompositorData, DuplicateConnectorsAndBuffers) {
	Compositor c("comp");
	c.addInput("in");
	EXPECT_EQ(printed([&] { c.addInput("in", "other"); }), "Warning: Compositor 'comp' already has connector 'in'\n");
	EXPECT_EQ(c.getInputs().size(), 1u);
	// Inputs and outputs are separate lists, so the same name in the other list is no duplicate.
	EXPECT_EQ(printed([&] { c.addOutput("in"); }), "");
	EXPECT_EQ(c.findOutput("in"), 0);
	c.removeInput("in");
	EXPECT_EQ(c.findInput("in"), -1);
	EXPECT_EQ(c.getInputName(0), nullptr);

	Compositor::Buffer* first = c.addBuffer("b", 4, 4, Texture::RGBA8);
	Compositor::Buffer* second = nullptr;
	// Unlike a connector, a buffer with a repeated name is reported but still added. Lookup
	// returns the earlier one, and removing by name takes out only that one, which uncovers the
	// second.
	EXPECT_EQ(printed([&] { second = c.addRelativeBuffer("b", 0.5f, 0.5f, Texture::R8); }),
	          "Error: Compositor comp already has a buffer named b\n");
	EXPECT_EQ(c.getBufferCount(), 2);
	EXPECT_EQ(c.findBuffer("b"), first);
	c.removeBuffer("b");
	EXPECT_EQ(c.findBuffer("b"), second);
}

TEST(CompositorData, NamesAreCut) {
	std::string longName(70, 'x');
	Compositor c(longName.c_str());
	// Names keep at most 63 characters, so the last 7 of these 70 are lost.
	EXPECT_EQ(std::string(c.getName()), longName.substr(0, 63));
	Compositor::Buffer* b = c.addBuffer(longName.c_str(), 1, 1, Texture::RGBA8);
	EXPECT_EQ(std::string(b->name), longName.substr(0, 63));
	EXPECT_STREQ(Compositor(nullptr).getName(), "");
}

TEST(CompositorData, PassesAreOwned) {
	int deleted = 0;
	{
		Compositor c("c");
		c.addPass("x", new CountingPass(&deleted));
		c.addPass("y", new CountingPass(&deleted));
		EXPECT_STREQ(c.getPassTarget(1), "y");
		EXPECT_EQ(c.getPass(2), nullptr);
		// Removing a pass deletes it and moves the later ones down, so "y" goes from index 1 to 0.
		// The compositor's destructor deletes what is left at the end of the scope.
		c.removePass(0);
		EXPECT_EQ(deleted, 1);
		EXPECT_STREQ(c.getPassTarget(0), "y");
	}
	EXPECT_EQ(deleted, 2);
}

TEST(CompositorData, TextureBufferIsUniqueAndSized) {
	// Declared before the compositor and so destroyed after it; the buffer keeps this address.
	Texture t;
	Compositor c("c");
	Compositor::Buffer* b = c.addTexture("t", &t);
	EXPECT_EQ(b->texture, &t);
	EXPECT_EQ(b->unique, 1);
	EXPECT_EQ(b->colour[0].format, Texture::NONE);
}

TEST(CompositorGraphData, LinkByPointersAddsNodesOnce) {
	Compositor a("a"), b("b");
	a.addOutput("o");
	b.addInput("i");
	CompositorGraph g;
	g.link(&a, &b);
	// Repeating a link reuses both nodes but stores a second link.
	g.link(&a, &b);
	EXPECT_EQ(g.getNodeCount(), 2);
	EXPECT_EQ(g.findNode(&b), 1);
	// The search begins after the given index: b sits at 1 and is not found from there, while the
	// copy that addNode appends at 2 is.
	EXPECT_EQ(g.findNode(&b, 1), -1);
	g.addNode(&b);
	EXPECT_EQ(g.findNode(&b, 1), 2);
	ASSERT_EQ(g.getLinks().size(), 2u);
	// Linking without connector names leaves both ends at -1.
	EXPECT_EQ(g.getLinks()[0].output, -1);
	EXPECT_EQ(g.getLinks()[0].input, -1);
}

TEST(CompositorGraphData, LinkByNames) {
	Compositor a("a"), b("b");
	a.addOutput("o");
	b.addInput("i");
	b.addInput("o");
	CompositorGraph g;
	g.addNode(&a);
	g.addNode(&b);
	// With no input name given, the output's name is used for both ends, which finds b's second
	// input, index 1.
	g.link(0, 1, "o");
	// An unknown name is reported, but the link is kept with -1 at that end and the other end
	// resolved as usual.
	EXPECT_EQ(printed([&] { g.link(0, 1, "missing", "i"); }), "Link: No compositor output 'missing'\n");
	EXPECT_EQ(printed([&] { g.link(0, 1, "o", "nope"); }), "Link: No compositor input 'nope'\n");
	ASSERT_EQ(g.getLinks().size(), 3u);
	EXPECT_EQ(g.getLinks()[0].output, 0);
	EXPECT_EQ(g.getLinks()[0].input, 1);
	EXPECT_EQ(g.getLinks()[1].output, -1);
	EXPECT_EQ(g.getLinks()[1].input, 0);
	EXPECT_EQ(g.getLinks()[2].input, -1);
}

TEST(CompositorGraphData, RelativeBuffersNeedBothFactors) {
	Compositor a("a");
	CompositorGraph g;
	g.addNode(&a);
	// A zero factor in either direction means the buffer does not count as relative.
	a.addRelativeBuffer("half", 0.5f, 0, Texture::RGBA8);
	EXPECT_FALSE(g.hasRelativeBuffers());
	a.addRelativeBuffer("both", 0.5f, 0.25f, Texture::RGBA8);
	EXPECT_TRUE(g.hasRelativeBuffers());
}

TEST(CompositorGraphData, ResolveVisitsEveryPass) {
	Compositor a("a");
	CountingPass* p = new CountingPass();
	a.addPass("x", p);
	CompositorGraph g;
	g.addNode(&a);
	// The same compositor is added as a second node, so its single pass is resolved once for each
	// node.
	g.addNode(&a);
	g.resolve(nullptr);
	EXPECT_EQ(p->resolved, 2);
}

TEST(CompositorGraphData, DefaultGraph) {
	CompositorGraph* g = CompositorGraph::getDefault();
	EXPECT_EQ(g, CompositorGraph::getDefault());
	ASSERT_EQ(g->getNodeCount(), 2);
	EXPECT_EQ(g->getNode(1), Compositor::getOutput());
	Compositor* c = g->getNode(0);
	EXPECT_STREQ(c->getName(), "");
	ASSERT_EQ(c->getPassCount(), 2);
	auto* clear = dynamic_cast<base::CompositorPassClear*>(c->getPass(0));
	ASSERT_NE(clear, nullptr);
	// 0x4100 is the OpenGL colour bit 0x4000 together with the depth bit 0x100.
	EXPECT_EQ(clear->getClearMask(), 0x4100u);
	EXPECT_FLOAT_EQ(clear->getColour()[2], 32 / 255.0f);
	EXPECT_FLOAT_EQ(clear->getColour()[3], 0);
	auto* scene = dynamic_cast<base::CompositorPassScene*>(c->getPass(1));
	ASSERT_NE(scene, nullptr);
	EXPECT_EQ(scene->getFirst(), 0);
	EXPECT_EQ(scene->getLast(), 255);
	EXPECT_EQ(scene->getCamera(), nullptr);
	EXPECT_STREQ(c->getPassTarget(1), "0");
	EXPECT_EQ(c->findOutput("0"), 0);
}

TEST(CompositorPassData, ClearColourAndMask) {
	// The packed colour is read as alpha, red, green, blue: 0x80 gives alpha 128 / 255 and 0xFF
	// gives red 1. Flags 3 select colour and depth, and flag 4 below selects stencil, 0x400.
	base::CompositorPassClear clear(3, 0x80FF0000u, 1.0f);
	EXPECT_EQ(clear.getClearMask(), 0x4100u);
	EXPECT_FLOAT_EQ(clear.getColour()[0], 1);
	EXPECT_FLOAT_EQ(clear.getColour()[1], 0);
	EXPECT_FLOAT_EQ(clear.getColour()[3], 128 / 255.0f);
	EXPECT_EQ(base::CompositorPassClear(4, nullptr).getClearMask(), 0x400u);
	// A null colour pointer gives transparent black.
	base::CompositorPassClear none(1, (const Colour*)nullptr);
	EXPECT_FLOAT_EQ(none.getColour()[0], 0);
	EXPECT_FLOAT_EQ(none.getColour()[3], 0);
}
