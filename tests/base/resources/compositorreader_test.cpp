/*
 * Feeds small XML texts to the resource readers and checks both the objects they build and the
 * exact messages they print. Single compositors are parsed in memory through read(), while the
 * graph test loads a whole file through the hub, because graphs find their compositors by
 * registered name. Texture references to buffers are compared with what the shared
 * CompositorTextureRegistry returns for the same name and index. Output has to be captured before
 * the read whose messages are checked.
 */
#include "printed.h"
#include "resourcefixture.h"
#include <base/compositor.h>
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <base/compositortextureregistry.h>
#include <base/material.h>
#include <base/opengl.h>
#include <base/shader.h>
#include <base/xml.h>
#include <string>

using base::Compositor;
using base::Texture;

namespace {

const char* const quadVert = "#version 130\nin vec2 vertex;\nin vec2 texCoord;\nout vec2 uv;\n"
	"void main() { gl_Position = vec4(vertex, 0.0, 1.0); uv = texCoord; }\n";
// H is declared nowhere in this source, so it compiles only when the pass supplies it through its
// defines.
const char* const blurFrag = "#version 130\nin vec2 uv;\nuniform sampler2D image;\nuniform float strength;\nout vec4 buf0;\n"
	"void main() { buf0 = texture(image, uv) * strength * float(H); }\n";

// Compositors read here are not registered in the hub by the test, so the fixture keeps each
// pointer and deletes it after the test, even when an ASSERT ends the test early.
class CompositorReaderTest : public HubTest {
protected:
	Compositor* read(const std::string& text) {
		base::XML document = base::XML::parse(text.c_str());
		return owned.emplace_back(base::Resources::readCompositor(hub, document));
	}
	void TearDown() override {
		// The compositors are deleted before the base fixture tears down, while the hub they were
		// read with is still in place.
		for(Compositor* c : owned) delete c;
		HubTest::TearDown();
	}
	std::vector<Compositor*> owned;
};

}

TEST(CompositorReader, TextureFormatNames) {
	EXPECT_EQ(base::Resources::parseTextureFormat(""), Texture::NONE);
	EXPECT_EQ(base::Resources::parseTextureFormat("RGBA8"), Texture::RGBA8);
	EXPECT_EQ(base::Resources::parseTextureFormat("D24S8"), Texture::D24S8);
	captureOutput();
	// Names match by exact case: the same letters in lower case are reported and give -1, while an
	// empty name gives NONE.
	EXPECT_EQ(base::Resources::parseTextureFormat("rgba8"), -1);
	EXPECT_EQ(capturedOutput(), "Error: Invalid resource enum value 'rgba8'\n");
}

TEST_F(CompositorReaderTest, BufferSizesFormatsAndReferences) {
	// A size is either fixed or relative: '128 64' fills width and height and leaves the factors
	// 0, '0.5 0.25' does the reverse, and no size at all means factors of 1. The format attributes
	// count from 1 while slots count from 0, so format1 sets colour[0], and it wins over a plain
	// format. The message is compared whole, so an empty one demands silence.
	struct Case {
		const char* attributes;
		int width, height;
		float widthFactor, heightFactor;
		Texture::Format colour0, colour1, depth;
		const char* message;
	} cases[] = {
		{ "format='RGBA8'", 0, 0, 1, 1, Texture::RGBA8, Texture::NONE, Texture::NONE, "" },
		{ "size='256' format='RGB8'", 256, 256, 0, 0, Texture::RGB8, Texture::NONE, Texture::NONE, "" },
		{ "size='128 64' format1='R8' format='RGBA8' format2='RG16F' depth='D24'", 128, 64, 0, 0, Texture::R8, Texture::RG16F, Texture::D24, "" },
		{ "size='0.5' depth='D32'", 0, 0, 0.5f, 0.5f, Texture::NONE, Texture::NONE, Texture::D32, "" },
		{ "size='0.5 0.25' format='RGBA8'", 0, 0, 0.5f, 0.25f, Texture::RGBA8, Texture::NONE, Texture::NONE, "" },
		{ "size='big' format='RGBA8'", 0, 0, 0, 0, Texture::RGBA8, Texture::NONE, Texture::NONE,
		  "Error: Invalid compositor buffer size for b in c\n" },
		{ "size='0 16' format='RGBA8'", 0, 16, 0, 0, Texture::RGBA8, Texture::NONE, Texture::NONE,
		  "Error: Invalid resolution for buffer b of c\n" },
		{ "", 0, 0, 1, 1, Texture::NONE, Texture::NONE, Texture::NONE, "Error: Invalid format for buffer b if c\n" },
		{ "format='bright'", 0, 0, 1, 1, Texture::NONE, Texture::NONE, Texture::NONE,
		  "Error: Invalid resource enum value 'bright'\nError: Invalid format for buffer b if c\n" },
		// A slot format overrides the attachment's format
		{ "format='RGBA8' slot0='R32F' slot1='RGBA16F'", 0, 0, 1, 1, Texture::R32F, Texture::RGBA16F, Texture::NONE, "" },
	};
	for(const Case& c : cases) {
		captureOutput();
		Compositor* compositor = read(std::string("<compositor name='c'><buffer name='b' ") + c.attributes + "/></compositor>");
		EXPECT_EQ(capturedOutput(), c.message) << c.attributes;
		// Rows that report an error still produce their buffer, so the count is 1 for each row,
		// and the fields below show what the reader left in it.
		ASSERT_EQ(compositor->getBufferCount(), 1) << c.attributes;
		const Compositor::Buffer* b = compositor->getBuffer(0);
		EXPECT_STREQ(b->name, "b");
		EXPECT_EQ(b->width, c.width) << c.attributes;
		EXPECT_EQ(b->height, c.height) << c.attributes;
		EXPECT_FLOAT_EQ(b->widthFactor, c.widthFactor) << c.attributes;
		EXPECT_FLOAT_EQ(b->heightFactor, c.heightFactor) << c.attributes;
		EXPECT_EQ(b->colour[0].format, c.colour0) << c.attributes;
		EXPECT_EQ(b->colour[1].format, c.colour1) << c.attributes;
		EXPECT_EQ(b->depth.format, c.depth) << c.attributes;
	}

	// References to what input connectors supply
	captureOutput();
	// A slot takes either a format or a reference, written as a connector name with an optional
	// attachment after the colon: a number, or 'd' or 'depth' for the depth attachment.
	Compositor* refs = read("<compositor name='c'><input name='in'/>"
		"<buffer name='r' format='RGBA8' unique='2' slot1='in:d' slot2='in:7' slot3=':0' depth='in:depth' slot0='in:3'/>"
		"<buffer name='s' format='RGBA8' slot1='in'/></compositor>");
	EXPECT_EQ(capturedOutput(), "");
	const Compositor::Buffer* r = refs->getBuffer(0);
	// The 2 in the attribute comes back as 1.
	EXPECT_EQ(r->unique, 1);
	// The reference in slot0 displaces the RGBA8 from the format attribute, so the slot holds a
	// source and no format.
	EXPECT_EQ(r->colour[0].format, Texture::NONE);
	EXPECT_STREQ(r->colour[0].source.str(), "in");
	EXPECT_EQ(r->colour[0].sourceAttachment, 3);
	EXPECT_STREQ(r->colour[1].source.str(), "in");
	EXPECT_EQ(r->colour[1].sourceAttachment, Compositor::DEPTH_SOURCE);
	// 'in:7' and ':0', which has no name before the colon, leave their slots without a source, and
	// the empty output above shows that neither is reported.
	EXPECT_TRUE(r->colour[2].source.empty());
	EXPECT_EQ(r->colour[2].format, Texture::NONE);
	EXPECT_TRUE(r->colour[3].source.empty());
	EXPECT_STREQ(r->depth.source.str(), "in");
	EXPECT_EQ(r->depth.sourceAttachment, Compositor::DEPTH_SOURCE);
	const Compositor::Buffer* s = refs->getBuffer(1);
	EXPECT_STREQ(s->colour[1].source.str(), "in");
	// Without a colon the reference means attachment 0.
	EXPECT_EQ(s->colour[1].sourceAttachment, 0);
}

TEST_F(CompositorReaderTest, PassesConnectorsAndTextures) {
	// The shader files and the material have to exist before read(), because the passes look them
	// up while the XML is being read.
	write("quad.vert", quadVert);
	write("blur.frag", blurFrag);
	hub->materials.add("tint", new base::Material(), nullptr, 1);
	hub->materials.getExisting("tint")->addPass("default");
	captureOutput();
	Compositor* c = read("<compositor name='c'>"
		"<pass type='clear' target='a' depth='0' value='#ff000000'/>"
		"<pass type='clear' target='a' depth='0.5' stencil='0' colour='0'/>"
		"<pass type='clear' target='a'/>"
		"<pass type='scene' target='a' queue='3'/>"
		"<pass type='scene' target='a' first='10' last='300' camera='sun' material='tint' technique='shadow'/>"
		"<pass type='quad' target='a' shader='blur.frag' defines='H=1'>"
		"  <texture name='image' buffer='a' index='depth'/><variable name='strength' type='float' value='0.5'/></pass>"
		"<pass type='quad' target='a' material='tint'><texture name='image' buffer='a' index='2'/><texture name='x' file='#ff0000'/></pass>"
		"<pass type='copy' target='a' source='a'/>"
		"<pass type='smear' target='a'/>"
		"<texture name='sky' source='#00ff00'/><texture name='lost' source='missing.png'/>"
		"<input buffer='a:depth'/><input name='extra' buffer='b'/><output name='x'/><input/><output/>"
		"<unknown/>"
		"</compositor>");
	std::string printed = capturedOutput();
	EXPECT_NE(printed.find("Invalid compositor pass type 'smear' in c\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Error: Failed to load texture 'missing.png' for compositor 'c'\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Compositor c input has no buffer\nCompositor c output has no buffer\n"), std::string::npos) << printed;
	// Nine pass elements are written; the unknown type 'smear' is reported and adds nothing, so
	// eight remain and their indices follow the document order.
	ASSERT_EQ(c->getPassCount(), 8);

	// One "depth" attribute is the flag and the value: 0 leaves depth alone, 0.5 clears to 0.5
	auto* noDepth = dynamic_cast<base::CompositorPassClear*>(c->getPass(0));
	ASSERT_NE(noDepth, nullptr);
	EXPECT_EQ(noDepth->getClearMask(), (unsigned)(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
	// The colour is written alpha first: the leading ff becomes element 3 as 1, and the zeros
	// after it give red as 0.
	EXPECT_FLOAT_EQ(noDepth->getColour()[3], 1.0f);
	EXPECT_FLOAT_EQ(noDepth->getColour()[0], 0.0f);
	auto* halfDepth = dynamic_cast<base::CompositorPassClear*>(c->getPass(1));
	// Zero for stencil and colour takes those bits out of the mask, leaving depth alone. An
	// attribute that is absent keeps its bit, as the next pass shows with all three.
	EXPECT_EQ(halfDepth->getClearMask(), (unsigned)GL_DEPTH_BUFFER_BIT);
	EXPECT_FLOAT_EQ(halfDepth->getDepth(), 0.5f);
	auto* all = dynamic_cast<base::CompositorPassClear*>(c->getPass(2));
	EXPECT_EQ(all->getClearMask(), (unsigned)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
	EXPECT_FLOAT_EQ(all->getDepth(), 1.0f);
	EXPECT_FLOAT_EQ(all->getColour()[3], 0.0f);

	auto* one = dynamic_cast<base::CompositorPassScene*>(c->getPass(3));
	ASSERT_NE(one, nullptr);
	// A single queue attribute sets both ends of the range.
	EXPECT_EQ(one->getFirst(), 3);
	EXPECT_EQ(one->getLast(), 3);
	EXPECT_EQ(one->getCamera(), nullptr);
	auto* range = dynamic_cast<base::CompositorPassScene*>(c->getPass(4));
	EXPECT_EQ(range->getFirst(), 10);
	// The last queue is kept in eight bits, so 300 is stored as 44.
	EXPECT_EQ(range->getLast(), 300 & 0xff);
	EXPECT_STREQ(range->getCamera(), "sun");
	EXPECT_EQ(range->getMaterial(), hub->materials.getExisting("tint"));

	// A quad with its own shader: "quad.vert" plus the fragment part with the defines
	auto* blur = dynamic_cast<base::CompositorPassQuad*>(c->getPass(5));
	ASSERT_NE(blur, nullptr);
	base::Shader* shader = hub->shaders.getExisting("quad.vert,blur.frag|H=1");
	ASSERT_NE(shader, nullptr);
	EXPECT_TRUE(shader->isCompiled());
	ASSERT_NE(blur->getPass(), nullptr);
	EXPECT_EQ(blur->getPass()->getShader(), shader);
	base::CompositorTextureRegistry& registry = base::CompositorTextureRegistry::getInstance();
	// This compositor declares no buffer called 'a'. The texture comes from the registry by name
	// and index, so the reader does not need the buffer to exist.
	EXPECT_EQ(blur->getPass()->getTexture("image"), registry.getTexture("a", base::CompositorTextureRegistry::DEPTH));
	ASSERT_NE(blur->getPass()->getVariables().getFloat("strength"), nullptr);
	EXPECT_FLOAT_EQ(*blur->getPass()->getVariables().getFloat("strength"), 0.5f);

	// A quad over a registered material takes textures on its own copy of it
	auto* tinted = dynamic_cast<base::CompositorPassQuad*>(c->getPass(6));
	ASSERT_NE(tinted->getPass(), nullptr);
	EXPECT_NE(tinted->getMaterial(), hub->materials.getExisting("tint"));
	EXPECT_EQ(tinted->getPass()->getTexture("image"), registry.getTexture("a", 2));
	// A file attribute goes through the hub's textures instead, where the colour string itself is
	// the key.
	EXPECT_EQ(tinted->getPass()->getTexture("x"), hub->textures.getExisting("#ff0000"));
	EXPECT_EQ(hub->materials.getExisting("tint")->getPass(0)->getTexture("image"), nullptr);
	EXPECT_NE(dynamic_cast<base::CompositorPassCopy*>(c->getPass(7)), nullptr);

	// A texture element becomes a buffer that holds the loaded texture. 'lost' failed to load and
	// adds no buffer, so only 'sky' is counted.
	ASSERT_EQ(c->getBufferCount(), 1);
	EXPECT_STREQ(c->getBuffer(0)->name, "sky");
	EXPECT_EQ(c->getBuffer(0)->texture, hub->textures.getExisting("#00ff00"));
	// An input without a name goes by its buffer text, suffix included. The bare input and output
	// are reported but still take a place, which makes three inputs and two outputs.
	ASSERT_EQ(c->getInputs().size(), 3u);
	EXPECT_STREQ(c->getInputName(0), "a:depth");
	EXPECT_EQ(c->findInput("extra"), 1);
	EXPECT_EQ(c->findOutput("x"), 0);
	EXPECT_EQ(c->getOutputs().size(), 2u);
}

TEST_F(CompositorReaderTest, GraphsLinkRegisteredCompositors) {
	// In a link, a is the end that gives an output and b the end that takes an input. sa and sb
	// name the two connectors separately, while key uses one name for both. The compositors stand
	// before the graphs, which refer to them by name.
	write("list.xml", "<list>"
			"<compositor name='a'><output name='o'/><output name='k'/></compositor>"
			"<compositor name='b'><input name='i'/><input name='k'/><output name='o'/></compositor>"
			"<graph name='g' output='final'>"
			"  <link a='a' b='b' sa='o' sb='i'/>"
			"  <link a='a' b='b' key='k'/>"
			"  <link a='a' b='b' sa='nope' sb='i'/>"
			"  <link a='ghost' b='b'/>"
			"  <link a='ghost' b='phantom'/>"
			"  <alias name='second' compositor='b'/>"
			"  <alias name='void' compositor='none'/>"
			"  <link a='b' b='final'/>"
			"  <link a='second' b='final' key='k'/>"
			"</graph>"
			"<graph name='lonely'><link a='missing' b='b'/></graph>"
			"</list>");
	captureOutput();
	EXPECT_TRUE(hub->loadResourceFile(path("list.xml").c_str()));
	std::string printed = capturedOutput();
	EXPECT_NE(printed.find("Error: Compositor a has no output nope\n"), std::string::npos) << printed;
	// Both ends are looked up even when the first is missing, so the link from ghost to phantom
	// prints two errors after the one for the link before it.
	EXPECT_NE(printed.find("Error: Missing compositor ghost\nError: Missing compositor ghost\nError: Missing compositor phantom\n"),
	          std::string::npos) << printed;
	EXPECT_NE(printed.find("Error: Compositor second has no output k\nError: Compositor final has no input k\n"), std::string::npos)
		<< printed;

	Compositor* a = hub->compositors.getExisting("a");
	Compositor* b = hub->compositors.getExisting("b");
	base::CompositorGraph* graph = hub->graphs.getExisting("g");
	ASSERT_NE(graph, nullptr);
	// The output is node 0 under the graph's own name; each alias is a further node
	ASSERT_EQ(graph->getNodeCount(), 4);
	EXPECT_EQ(graph->getNode(0), Compositor::getOutput());
	EXPECT_EQ(graph->getNode(1), a);
	EXPECT_EQ(graph->getNode(2), b);
	// The alias has a node of its own although it shares compositor b with node 2. Only the node
	// index tells them apart: links[3] leaves from node 2 and links[4] from node 3.
	EXPECT_EQ(graph->getNode(3), b);
	const auto& links = graph->getLinks();
	// Of the seven link elements, the two that name ghost are dropped, since a link needs both of
	// its nodes.
	ASSERT_EQ(links.size(), 5u);
	EXPECT_EQ(links[0].output, 0);
	EXPECT_EQ(links[0].input, 0);
	// The key is resolved on each side by itself: k is the second output of a and also the second
	// input of b, hence 1 and 1.
	EXPECT_EQ(links[1].output, 1);
	EXPECT_EQ(links[1].input, 1);
	// An unknown connector name does not drop the link; its output is stored as -1. links[3],
	// which names no connector at all, gets -1 as well.
	EXPECT_EQ(links[2].output, -1);
	EXPECT_EQ(links[3].a, 2u);
	EXPECT_EQ(links[3].b, 0u);
	EXPECT_EQ(links[3].output, -1);
	EXPECT_EQ(links[4].a, 3u);

	// A missing end is skipped but the end that resolved stays as an unlinked node
	base::CompositorGraph* lonely = hub->graphs.getExisting("lonely");
	// The two nodes are the output and b.
	ASSERT_EQ(lonely->getNodeCount(), 2);
	EXPECT_EQ(lonely->getNode(1), b);
	EXPECT_TRUE(lonely->getLinks().empty());
}

// Material textures use the same buffer and index attributes as quad passes, and a missing index
// means 0.
TEST_F(HubTest, MaterialTexturesFromCompositorBuffers) {
	base::XML document = base::XML::parse("<material><texture name='depthMap' buffer='shadow' index='depth'/>"
		"<texture name='third' buffer='shadow' index='2'/><texture name='first' buffer='shadow'/></material>");
	base::Material* material = base::Resources::readMaterial(hub, document, "m");
	ASSERT_NE(material, nullptr);
	base::CompositorTextureRegistry& registry = base::CompositorTextureRegistry::getInstance();
	base::Pass* pass = material->getPass(0);
	EXPECT_EQ(pass->getTexture("depthMap"), registry.getTexture("shadow", base::CompositorTextureRegistry::DEPTH));
	EXPECT_EQ(pass->getTexture("third"), registry.getTexture("shadow", 2));
	EXPECT_EQ(pass->getTexture("first"), registry.getTexture("shadow", 0));
	// Different indices must give different textures; otherwise the comparisons above could pass
	// with the index ignored.
	EXPECT_NE(pass->getTexture("first"), pass->getTexture("third"));
	// The material was only read, not added to the hub, so the test deletes it.
	delete material;
}
