/*
 * Drives the loaders of a resource hub with files written into a scratch folder and checks the
 * objects, the GL state and the printed messages that come back. Most tests go one way: write
 * files, start a capture, ask a manager of the hub for a name, then compare the captured text. The
 * helpers at the top read pixels and level sizes back from GL, so they need a current context.
 * Several tests ask twice for a name that fails and expect one message at most, since a hub
 * remembers its failures; a new try needs a new hub. Handles and pointers are noted before the
 * release that ends them.
 */
#include "printed.h"
#include "resourcefixture.h"
#include <algorithm>
#include <base/resourceloaders.h>
#include <base/file.h>
#include <base/texture.h>
#include <base/shader.h>
#include <base/image.h>
#include <base/ddsimage.h>
#include <base/opengl.h>
#include <base/model.h>
#include <base/mesh.h>
#include <base/material.h>
#include <base/hardwarebuffer.h>
#include <base/xml.h>
#include <base/particle/system.h>
#include <base/thread.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
#include <unistd.h>


namespace {

// The buffer is sized from getWidth and getHeight, not from the level asked for, so the callers
// here leave the level at 0. The texture stays bound afterwards.
std::vector<unsigned char> texturePixels(const base::Texture* texture, int channels, int level = 0) {
	std::vector<unsigned char> pixels((size_t)texture->getWidth() * texture->getHeight() * channels);
	texture->bind();
	// GL pads each packed row to 4 bytes by default. With that, the second row of a 2 x 2 RGB
	// image would start at byte 8 and end at 14, past a buffer of 12.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, level, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
	return pixels;
}

// GL reports a width of 0 for a level that has no image, so 0 means the mipmap does not exist.
int levelWidth(const base::Texture* texture, int level) {
	int width = 0;
	texture->bind();
	glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
	return width;
}

const char* const combined = "#version 130\n#pragma vertex_shader\nin vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n"
	"#pragma fragment_shader\nout vec4 buf0;\nvoid main() { buf0 = vec4(1.0); }\n";

}

// A new hub has a loader for six of its managers before any file is asked for. The last two checks
// hold the other side: shaderVars and compositors start with none.
TEST_F(HubTest, LoadersAreInstalled) {
	EXPECT_NE(hub->textures.getDefaultLoader(), nullptr);
	EXPECT_NE(hub->shaders.getDefaultLoader(), nullptr);
	EXPECT_NE(hub->shaderParts.getDefaultLoader(), nullptr);
	EXPECT_NE(hub->materials.getDefaultLoader(), nullptr);
	EXPECT_NE(hub->models.getDefaultLoader(), nullptr);
	EXPECT_NE(hub->particles.getDefaultLoader(), nullptr);
	EXPECT_EQ(hub->shaderVars.getDefaultLoader(), nullptr);
	EXPECT_EQ(hub->compositors.getDefaultLoader(), nullptr);
}

// The digits after "#" form one hex number, read from its low end as blue, green, red and alpha.
// So "#8" is blue 8 with no red or green, and "#80ff0000" is red with alpha 0x80, which GL returns
// in the order ff 00 00 80. Only the case with alpha expects RGBA8.
TEST_F(HubTest, FlatColourTextures) {
	struct Case { const char* name; base::Texture::Format format; std::vector<unsigned char> pixel; } cases[] = {
		{ "#ff0000", base::Texture::RGB8, { 0xff, 0, 0 } },
		{ "#80ff0000", base::Texture::RGBA8, { 0xff, 0, 0, 0x80 } },
		{ "#0000Ff", base::Texture::RGB8, { 0, 0, 0xff } },
		{ "#8", base::Texture::RGB8, { 0, 0, 8 } },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		base::Texture* texture = hub->textures.get(c.name);
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->getFormat(), c.format);
		EXPECT_EQ(texture->getWidth(), 1);
		// The length of the expected pixel picks the read format: 3 bytes read back as RGB, 4 as
		// RGBA.
		EXPECT_EQ(texturePixels(texture, (int)c.pixel.size()), c.pixel);
	}
	// Anything else after "#" is a file name
	write("#fg", "not an image");
	// All three names are no colour, so they are looked for as files. Only "#fg" is on disk, so it
	// alone gets as far as a message; the other two fail in silence.
	captureOutput();
	EXPECT_EQ(hub->textures.get("#"), nullptr);
	EXPECT_EQ(hub->textures.get("#12 34"), nullptr);
	EXPECT_EQ(hub->textures.get("#fg"), nullptr);
	EXPECT_EQ(capturedOutput(), "Resource Error: Invalid image format '" + path("#fg") + "'\n");
}

TEST_F(HubTest, ImageTextures) {
	base::Image wide(256, 128, 3), square(256, 256, 4);
	// Byte i holds i modulo 256, so byte 300, the red of pixel 100, must read back as 44. A row is
	// 768 bytes, a multiple of 256, which makes all rows equal: the check does not depend on the
	// order of rows.
	for(size_t i = 0; i < wide.size(); ++i) wide.pixels[i] = (unsigned char)i;
	ASSERT_EQ(wide.savePNG(path("wide.png").c_str()), 0);
	ASSERT_EQ(square.savePNG(path("square.png").c_str()), 0);
	ASSERT_EQ(square.savePNG(path("upper.PNG").c_str()), 0);
	base::DDSImage dds;
	ASSERT_TRUE(dds.create(base::DDSImage::RGBA8, base::DDSImage::FLAT, 4, 4, 1, 2));
	ASSERT_TRUE(dds.save(path("small.dds").c_str()));
	write("broken.dds", "DDS nothing");

	base::Texture* texture = hub->textures.get("wide.png");
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->getFormat(), base::Texture::RGB8);
	EXPECT_EQ(texturePixels(texture, 3)[300], (unsigned char)300);
	EXPECT_EQ(levelWidth(texture, 1), 0);	// no mipmaps
	texture = hub->textures.get("square.png");
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->getFormat(), base::Texture::RGBA8);
	EXPECT_EQ(levelWidth(texture, 1), 128);
	texture = hub->textures.get("small.dds");
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->getWidth(), 4);
	// The width halves from 4 to 2 to 1, so level 2 is the smallest level a 4 x 4 texture can
	// have.
	EXPECT_EQ(levelWidth(texture, 2), 1);

	// The ending is matched by case: upper.PNG was saved from the same image as square.png and is
	// still refused. The missing file prints nothing on either request, so the one line expected
	// is that of upper.PNG.
	captureOutput();
	EXPECT_EQ(hub->textures.get("upper.PNG"), nullptr);
	EXPECT_EQ(hub->textures.get("missing.png"), nullptr);
	EXPECT_EQ(hub->textures.get("missing.png"), nullptr);
	std::string output = capturedOutput();
	EXPECT_EQ(output, "Resource Error: Invalid image format '" + path("upper.PNG") + "'\n");
	// A whole file cut short in its pixels, and one that is a header's start only
	std::ifstream whole(path("small.dds"), std::ios::binary);
	// The extra parentheses round the first iterator matter: without them the line would declare a
	// function instead of a string.
	std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 140u);
	// The 4 x 4 base level alone takes 64 bytes, so dropping the last 20 leaves the header whole
	// and ends the file among the pixels. The size check above also keeps this subtraction from
	// wrapping.
	write("cut.dds", bytes.substr(0, bytes.size() - 20));
	for(const char* name : { "broken.dds", "cut.dds" }) {
		captureOutput();
		EXPECT_EQ(hub->textures.get(name), nullptr) << name;
		// Named by its own kind: nobody looks for a fault in a PNG that is not there
		std::string said = capturedOutput();
		// One line, with the reader's reason
		EXPECT_EQ(said.rfind("Resource Error: Invalid dds file '" + path(name) + "': truncated", 0), 0u) << said;
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
		EXPECT_EQ(said.find("png"), std::string::npos) << said;
	}
}

// A plain TEST, as the colour is worked out from the path alone, with neither hub nor GL. The file
// name must end in n, norm or normal after a separator, one of "_", "-", space or ".", with a name
// ahead of it. "rockn" has no separator, "normals" is another word and "_n.png" has nothing in
// front, so they stay white. 0x8080ff is a normal pointing straight out of the surface.
TEST(TextureLoader, PlaceholderColourOfNormalMaps) {
	struct Case { const char* path; unsigned colour; } cases[] = {
		{ "data/rock_n.png", 0x8080ff }, { "data/rock-norm.png", 0x8080ff }, { "data/rock normal.png", 0x8080ff },
		{ "data/rock.n.png", 0x8080ff }, { "_n.png", 0xffffff }, { "data/rockn.png", 0xffffff },
		{ "data/rock_normals.png", 0xffffff }, { "data/rock.png", 0xffffff }, { "n", 0xffffff },
	};
	for(const Case& c : cases) EXPECT_EQ(base::TextureLoader::placeholderColour(c.path), c.colour) << c.path;
}

TEST_F(HubTest, ShaderPartStages) {
	// All files hold the same text, so the stage can come only from the name.
	for(const char* name : { "a.vert", "a.vs", "b.frag", "b.fs", "c.geom", "c.gs", "plain.txt" }) write(name, "void main() {}\n");
	struct Case { const char* name; int stage; } cases[] = {
		{ "a.vert", base::ShaderPart::VERTEX }, { "a.vs", base::ShaderPart::VERTEX },
		{ "b.frag", base::ShaderPart::FRAGMENT }, { "b.fs", base::ShaderPart::FRAGMENT },
		{ "c.geom", base::ShaderPart::GEOMETRY }, { "c.gs", base::ShaderPart::GEOMETRY },
		{ "FS:a.vert", base::ShaderPart::FRAGMENT }, { "GS:plain.txt", base::ShaderPart::GEOMETRY },
		{ "VS:b.frag", base::ShaderPart::VERTEX },
	};
	// A stage prefix wins over the ending: "FS:a.vert" reads a.vert but is a fragment part. It
	// also gives a stage to a file such as plain.txt, whose ending says nothing.
	for(const Case& c : cases) {
		base::ShaderPart* part = hub->shaderParts.get(c.name);
		ASSERT_NE(part, nullptr) << c.name;
		EXPECT_EQ(part->getType(), c.stage) << c.name;
	}
	// plain.txt exists, so its failure is about the stage and not the file, and "XS:" does not
	// count as a prefix. none.frag is the reverse case, a known stage without a file, and its
	// second request adds no line.
	captureOutput();
	EXPECT_EQ(hub->shaderParts.get("plain.txt"), nullptr);
	EXPECT_EQ(hub->shaderParts.get("XS:plain.txt"), nullptr);
	EXPECT_EQ(hub->shaderParts.get("none.frag"), nullptr);
	EXPECT_EQ(hub->shaderParts.get("none.frag"), nullptr);
	EXPECT_EQ(capturedOutput(), "Error: Could not determine type of shader part 'plain.txt'\n"
		"Error: Could not determine type of shader part 'XS:plain.txt'\n"
		"Error: Missing shader file: 'none.frag'\n");
}

TEST_F(HubTest, ShaderFilesMustBeRegularFiles) {
	// A directory opens for reading but has no length to trust
	mkdir(path("folder.vert").c_str(), 0755);
	captureOutput();
	EXPECT_EQ(hub->shaderParts.get("folder.vert"), nullptr);
	// The part has already failed under this name, yet asking for it as a shader tries the path
	// again. The reason is therefore printed a second time, ahead of the shader's own line.
	EXPECT_EQ(hub->shaders.get("folder.vert"), nullptr);
	// Found, but not a file: said as such, not as a missing file
	EXPECT_EQ(capturedOutput(), "Error: Cannot read '" + path("folder.vert") + "': not a regular file\n"
		"Error: Cannot read '" + path("folder.vert") + "': not a regular file\nFailed to create shader folder.vert\n");
}

TEST_F(HubTest, ShaderPartVariantSharesTheRegisteredSource) {
	write("blur.frag", "void main() {}\n");
	base::ShaderPart* original = hub->shaderParts.get("blur.frag");
	ASSERT_NE(original, nullptr);
	remove(path("blur.frag").c_str());	// a variant must not read the file
	// The text after "|" is a list of defines split at commas, so "H=1,WIDE" makes two, one with a
	// value and one without. The original has to be registered before the variant is asked for.
	base::ShaderPart* variant = hub->shaderParts.get("blur.frag|H=1,WIDE");
	ASSERT_NE(variant, nullptr);
	EXPECT_NE(variant, original);
	// This compares addresses, not text: both parts point at one buffer.
	EXPECT_EQ(variant->getSource(), original->getSource());
	EXPECT_EQ(variant->getDefineCount(), 2);
	EXPECT_EQ(original->getDefineCount(), 0);
	// An unregistered base name is read from its file, defines and all
	captureOutput();
	// The message names gone.frag without "|X", as the defines are no part of the file name.
	EXPECT_EQ(hub->shaderParts.get("gone.frag|X"), nullptr);
	EXPECT_EQ(capturedOutput(), "Error: Missing shader file: 'gone.frag'\n");
}

TEST_F(HubTest, ShadersFromPartListsAndCombinedFiles) {
	write("a.vert", "#version 130\nin vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n");
	write("a.frag", "#version 130\nout vec4 buf0;\nvoid main() { buf0 = vec4(1.0); }\n");
	write("both.glsl", combined);

	// A part that cannot be loaded is left out of the list without failing the shader: three names
	// give two parts, in the order they were listed.
	base::Shader* listed = hub->shaders.get("a.vert,a.frag,missing.frag");
	ASSERT_NE(listed, nullptr);
	ASSERT_EQ(listed->getParts().size(), 2u);
	EXPECT_EQ(listed->getParts()[0], hub->shaderParts.getExisting("a.vert"));
	EXPECT_EQ(listed->getParts()[1], hub->shaderParts.getExisting("a.frag"));
	EXPECT_FALSE(listed->isCompiled());	// its users compile it
	EXPECT_TRUE(base::Resources::compileShader(listed, "listed"));
	EXPECT_EQ(listed->getAttributeLocation("vertex"), 0);

	// A name without commas stands for one file with both stages. Loading it registers two parts
	// under the prefixed names, vertex first, and the later checks look them up there.
	base::Shader* both = hub->shaders.get("both.glsl");
	ASSERT_NE(both, nullptr);
	base::ShaderPart* vertex = hub->shaderParts.getExisting("VS:both.glsl");
	base::ShaderPart* fragment = hub->shaderParts.getExisting("FS:both.glsl");
	ASSERT_NE(vertex, nullptr);
	ASSERT_NE(fragment, nullptr);
	EXPECT_STREQ(vertex->getSource(), fragment->getSource());
	EXPECT_EQ(both->getParts(), (std::vector<base::ShaderPart*>{ vertex, fragment }));
	EXPECT_TRUE(base::Resources::compileShader(both, "both"));

	// Half of a combined pair is no shader
	hub->shaderParts.add("VS:half.glsl", new base::ShaderPart(base::ShaderPart::VERTEX, combined), nullptr, 1);
	// half.glsl has no file, only the vertex part added by hand above. With no fragment part to go
	// with it the shader fails, with the same single line as none.glsl, which has neither.
	captureOutput();
	EXPECT_EQ(hub->shaders.get("half.glsl"), nullptr);
	EXPECT_EQ(hub->shaders.get("none.glsl"), nullptr);
	EXPECT_EQ(capturedOutput(), "Failed to create shader half.glsl\nFailed to create shader none.glsl\n");
}

TEST_F(HubTest, CompileShaderReportsIncompleteAndBrokenShaders) {
	write("v.vert", "#version 130\nvoid main() { gl_Position = vec4(0.0); }\n");
	write("bad.frag", "#version 130\nvoid main() { this is not glsl }\n");
	captureOutput();
	// The trailing comma makes the name a part list with one entry. A vertex stage without a
	// fragment stage is reported as incomplete, not as a compile error.
	EXPECT_FALSE(base::Resources::compileShader(hub->shaders.get("v.vert,"), "lonely"));
	EXPECT_FALSE(base::Resources::compileShader(hub->shaders.get("v.vert,bad.frag"), "broken"));
	std::string output = capturedOutput();
	EXPECT_EQ(output.find("Incomplete shader lonely\n"), 0u);
	// Only the heading is looked for, because the log below it is worded by the GL driver.
	EXPECT_NE(output.find("Errors compiling broken:\n"), std::string::npos);

	// A material's shader is named with the files its stages came from: the name alone does not
	// say which file to mend
	write("lit.glsl", "#version 130\nvoid main() { this is not glsl }\n");
	write("lit.mat", "<material><shader name='lit' file='lit.glsl'/></material>");
	write("two.mat", "<material><shader name='two'><source type='vertex' file='v.vert'/><source type='fragment' file='bad.frag'/></shader></material>");
	captureOutput();
	// The materials returned are not looked at: loading one compiles its shader, and the messages
	// from that are what the test needs.
	hub->materials.get("lit.mat");
	hub->materials.get("two.mat");
	output = capturedOutput();
	// lit.glsl serves both stages and is named once, while the shader built from two sources lists
	// both files, vertex first.
	EXPECT_NE(output.find("Errors compiling lit (" + path("lit.glsl") + "):\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Errors compiling two (" + path("v.vert") + ", " + path("bad.frag") + "):\n"), std::string::npos) << output;
}

// The repeated request for ship.xml adds no second line. These two messages give the name as it
// was asked for, not a path in the scratch folder.
TEST_F(HubTest, ModelAndParticleFilesThatAreMissing) {
	captureOutput();
	EXPECT_EQ(hub->models.get("ship.xml"), nullptr);
	EXPECT_EQ(hub->models.get("ship.xml"), nullptr);
	EXPECT_EQ(hub->particles.get("smoke.txt"), nullptr);
	EXPECT_EQ(capturedOutput(), "ModelLoader: File not found ship.xml\nParticleLoader: File not found smoke.txt\n");
}

// A name in the data folder may hold anything but "/": what the loaders print of it moves no terminal
TEST_F(HubTest, NamesWithControlCharactersArePrintedEscaped) {
	// An escape character, the rest of a terminal colour code and a line break, all of which a
	// file name may hold. The hex escape ends at "[", which is no hex digit.
	const std::string odd = "a\x1b[31m\nb";
	const std::string shown = "a\\u{1b}[31m\\u{a}b";
	write(odd + ".png", "no picture");
	write(odd + ".dds", "DDS nothing");
	write(odd + ".pt", "");
	write(odd + ".mat", "<material>\n<pass");
	struct Case { std::function<bool()> load; std::string said; };
	const Case cases[] = {
		{ [&] { return hub->textures.get((odd + ".png").c_str()) != nullptr; }, "Resource Error: Invalid png file '" + path(shown + ".png") + "'\n" },
		{ [&] { return hub->textures.get((odd + ".dds").c_str()) != nullptr; }, "Resource Error: Invalid dds file '" + path(shown + ".dds") + "': truncated header\n" },
		{ [&] { return hub->particles.get((odd + ".pt").c_str()) != nullptr; }, "Error: '" + path(shown + ".pt") + "' is empty\n" },
		{ [&] { return hub->particles.get((odd + "x.pt").c_str()) != nullptr; }, "ParticleLoader: File not found " + shown + "x.pt\n" },
		{ [&] { return hub->models.get((odd + ".qmf").c_str()) != nullptr; }, "ModelLoader: File not found " + shown + ".qmf\n" },
		// A damaged material still gives one to draw with; the parser's line names the file
		{ [&] { hub->materials.get((odd + ".mat").c_str()); return false; }, " (" + path(shown + ".mat") + " line 2)\n" },
	};
	for(const Case& c : cases) {
		captureOutput();
		EXPECT_FALSE(c.load());
		std::string said = capturedOutput();
		// The line is searched for rather than compared whole, since a loader may print others
		// around it. Finding it also shows that the line break in the name was escaped.
		EXPECT_NE(said.find(c.said), std::string::npos) << c.said << "\nwas not in:\n" << said;
		EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
	}
}

namespace {
// Stands in for the model format: one mesh per "mesh" element, with its material name
base::Model* readMeshes(const base::XMLElement& root, const char*) {
	// Another root element gives null before anything is allocated. bad.xml below relies on this
	// to make a load fail after its materials were read.
	if(root != "model") return nullptr;
	base::Model* model = new base::Model();
	for(const base::XMLElement& e : root) {
		if(e != "mesh") continue;
		base::Mesh* mesh = new base::Mesh();
		base::VertexBuffer* vertices = new base::VertexBuffer();
		float corner[3] = { 1, 2, 3 };
		vertices->format.add(base::VertexAttribute::VERTEX, base::VertexAttribute::FLOAT3);
		// One vertex of three floats, 12 bytes. The data is only copied in here; creating the GL
		// buffer is left to whoever loads the model.
		vertices->copyData(corner, 1, sizeof(corner));
		mesh->setVertexBuffer(vertices);
		// A missing attribute reads as an empty string, and findMaterial answers an empty material
		// name with null.
		model->addMesh(e.attribute("name", ""), mesh, e.attribute("material", ""));
	}
	return model;
}
}

TEST_F(HubTest, ModelsRegisterTheirOwnMaterialsFirst) {
	// The reader is static, shared by all hubs, so it is set before the first model is asked for
	// and reset at the end of the test. The next test loads a model through the default format and
	// needs that reset.
	base::ModelLoader::setReader(readMeshes);
	write("flat.glsl", combined);
	write("ship.xml", "<model><material name='hull'><variable name='tint' type='float' value='2'/></material>"
		"<mesh name='body' material='hull'/><mesh name='sail' material='canvas'/></model>");
	write("bad.xml", "<other><material name='hull'/></other>");
	// Two materials under plain names. "hull" also exists inside ship.xml and must lose to that
	// one; "canvas" has no rival and must be found as it is.
	base::Material* canvas = new base::Material();
	hub->materials.add("canvas", canvas, nullptr, 1);
	base::Material* hull = new base::Material();
	hub->materials.add("hull", hull, nullptr, 1);

	captureOutput();
	base::Model* model = hub->models.get("ship.xml");
	EXPECT_EQ(capturedOutput(), "Loaded " + path("ship.xml") + "\n");
	ASSERT_NE(model, nullptr);
	ASSERT_EQ(model->getMeshCount(), 2);
	// readMeshes only filled the buffer, so a created one shows that the loader did the GL side.
	EXPECT_TRUE(model->getMesh(0)->getVertexBuffer()->isCreated());
	// A model's own materials are registered as file name, colon, material name, so two models can
	// each have a "hull".
	base::Material* own = hub->materials.getExisting("ship.xml:hull");
	ASSERT_NE(own, nullptr);
	// A mesh finds the model's own material before one of the same name
	EXPECT_EQ(base::ModelLoader::findMaterial(hub, "ship.xml", model->getMaterialName(0)), own);
	EXPECT_EQ(base::ModelLoader::findMaterial(hub, "ship.xml", model->getMaterialName(1)), canvas);
	EXPECT_EQ(base::ModelLoader::findMaterial(hub, "ship.xml", ""), nullptr);

	captureOutput();
	EXPECT_EQ(hub->models.get("bad.xml"), nullptr);
	EXPECT_EQ(capturedOutput(), "Failed to load " + path("bad.xml") + "\n");
	// The material stays registered although its model failed: materials are taken from the file
	// before the reader sees the root, and a refusal does not undo that.
	EXPECT_NE(hub->materials.getExisting("bad.xml:hull"), nullptr);
	base::ModelLoader::setReader(nullptr);
}

TEST_F(HubTest, ModelFilesLoadThroughTheEngineFormatByDefault) {
	FILE* f = fopen(SAIL_SOURCE_DIR "/tests/fixtures/models/flag.qmf", "rb");
	ASSERT_NE(f, nullptr);
	std::string text;
	char buffer[4096];
	// fread may return less than a full buffer, so only the n bytes it reports are appended; 0
	// ends the loop.
	for(size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
	fclose(f);
	write("flag.qmf", text.c_str());
	captureOutput();
	base::Model* model = hub->models.get("flag.qmf");
	capturedOutput();
	ASSERT_NE(model, nullptr);
	EXPECT_GT(model->getMeshCount(), 0);
	EXPECT_TRUE(model->getMesh(0)->getVertexBuffer()->isCreated());
}

TEST_F(HubTest, EmptyAndGarbageModelFilesFailToLoad) {
	// Three ways to be no model: no bytes at all, bytes that are not XML, and well-formed XML with
	// the wrong root.
	const char* files[][2] = { { "empty.qmf", "" }, { "garbage.qmf", "\x01\x02 not a model" }, { "other.qmf", "<layout/>" } };
	for(auto& f : files) {
		write(f[0], f[1]);
		captureOutput();
		EXPECT_EQ(hub->models.get(f[0]), nullptr) << f[0];
		std::string output = capturedOutput();
		EXPECT_NE(output.find("Invalid model file '" + path(f[0]) + "'"), std::string::npos) << output;
		// Compares two truths: "is empty" must be printed for the file without text and must not
		// be for the other two.
		EXPECT_EQ(output.find("is empty") != std::string::npos, f[1][0] == 0) << output;
		EXPECT_NE(output.find("Failed to load"), std::string::npos) << output;
		EXPECT_EQ(output.find("Loaded"), std::string::npos) << output;
	}
}

TEST_F(HubTest, ParticleFilesBuildSystemsByName) {
	// The particle block sits inside the emitter but is counted by the system as a renderer, hence
	// one of each below.
	write("smoke.pt", "system = { pool = 40 emitters[] = { particle = { type = \"SpriteRenderer\" } type = \"PointEmitter\" rate = 5 } }");
	// An empty emitter list still describes a system. nothing.pt below names no emitters at all
	// and gives null.
	write("empty.pt", "system = { emitters = [] }");
	write("nothing.pt", "system = { pool = 40 }");
	write("unknown.pt", "system = { emitters[] = { type = \"Fountain\" } emitters[] = { type = \"RingEmitter\" } }\nsystem.pool = ");
	// The braces never close, so the file has no complete statement and nothing is left to build
	// from.
	write("broken.pt", "system = { emitters[] = { type = \"RingEmitter\" ");
	particle::System* smoke = hub->particles.get("smoke.pt");
	ASSERT_NE(smoke, nullptr);
	EXPECT_EQ(smoke->getPoolSize(), 40);
	ASSERT_EQ(smoke->getEmitters().size(), 1u);
	EXPECT_EQ(smoke->getRenderers().size(), 1u);
	EXPECT_EQ(hub->particles.get("smoke.pt"), smoke);
	ASSERT_NE(hub->particles.get("empty.pt"), nullptr);
	EXPECT_TRUE(hub->particles.get("empty.pt")->getEmitters().empty());
	captureOutput();
	EXPECT_EQ(hub->particles.get("nothing.pt"), nullptr);
	// Statements before a syntax error still count
	particle::System* unknown = hub->particles.get("unknown.pt");
	EXPECT_EQ(hub->particles.get("broken.pt"), nullptr);
	std::string printed = capturedOutput();
	ASSERT_NE(unknown, nullptr);
	EXPECT_EQ(unknown->getEmitters().size(), 1u);
	EXPECT_NE(printed.find("Particle error: Undefined emitter type 'Fountain'\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Error: Missing '}' on line 1\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("broken.pt: read only up to its first error\n"), std::string::npos) << printed;
}

// A particle file whose run stopped gives no system, not one of what ran before the stop, and one past
// the bound of data files is not read at all: each is named with why. What came before a syntax error
// still plays, and its source says the file was not read whole
TEST_F(HubTest, AParticleFileNotReadWholeGivesNoSystem) {
	// Each case starts with this complete system, so a loader that accepted partial results would
	// return one instead of null.
	const std::string system = "system = { emitters[] = { type = \"PointEmitter\" rate = 3 } }\n";
	// Each script runs into a different bound. deep.pt calls itself without end. wide.pt nests
	// only 10 calls but doubles them at each level, 1 + 2 + ... + 512 = 1023, each adding a member
	// to the system. long.pt would double 16 characters 19 times, to 8 MiB. huge.pt has a harmless
	// script in a file that is too big.
	struct Case { const char* name; std::string text; std::string line; const char* reason; } cases[] = {
		{ "deep.pt", system + "f = function(n) { return f(n + 1) }\nr = f(0)\n", "Error: FILE was not read whole: its run stopped\n",
		  "it was not read whole: its run stopped" },
		{ "wide.pt", system + "c = 0 f = function(n) { c = c + 1 system[\"m\" + c] = c return n > 0 ? f(n-1) + f(n-1) : 0 }\nr = f(9)\n",
		  "Error: FILE was not read whole: its run stopped\n", "it was not read whole: its run stopped" },
		{ "long.pt", system + "s = \"0123456789abcdef\"\n" + [] { std::string d; for(int i = 0; i < 19; ++i) d += "s = s + s\n"; return d; }(),
		  "Error: FILE was not read whole: its run stopped\n", "it was not read whole: its run stopped" },
		{ "huge.pt", system, "Error: FILE is larger than 4 MiB: it was not read\n", "the file is larger than 4 MiB" },
	};
	auto* loader = static_cast<base::ParticleLoader*>(hub->particles.getDefaultLoader());
	for(const Case& c : cases) {
		write(c.name, c.text);
		// Sparse past the bound: the system at its start would build, were it read
		if(!strcmp(c.name, "huge.pt")) {
			// One byte past the bound, the least that counts as larger. truncate lengthens the
			// file with zeros, so no 4 MiB have to be written.
			ASSERT_EQ(truncate(path(c.name).c_str(), base::File::DATA_BYTES + 1), 0);
		}
		captureOutput();
		EXPECT_EQ(hub->particles.get(c.name), nullptr) << c.name;
		std::string out = capturedOutput();
		std::string line = c.line;
		// The scratch folder is known only at run time, so the table holds the word FILE and its 4
		// characters are swapped for the real path here.
		line.replace(line.find("FILE"), 4, path(c.name));
		EXPECT_NE(out.find(line), std::string::npos) << c.name << ":\n" << out;
		EXPECT_EQ(out.find("describes no particle system"), std::string::npos) << c.name << ":\n" << out;
		// A failure is looked up by the name that was asked for, while the path it stores is the
		// full one.
		const base::ParticleLoader::Failure* failure = loader->getFailure(c.name);
		ASSERT_NE(failure, nullptr) << c.name;
		EXPECT_STREQ(failure->reason.str(), c.reason) << c.name;
		EXPECT_STREQ(failure->path.str(), path(c.name).c_str()) << c.name;
	}
	write("partial.pt", system + "after = * 2\n");
	write("whole.pt", system);
	captureOutput();
	particle::System* partial = hub->particles.get("partial.pt");
	particle::System* whole = hub->particles.get("whole.pt");
	capturedOutput();
	ASSERT_NE(partial, nullptr);
	ASSERT_NE(whole, nullptr);
	EXPECT_STREQ(loader->getSource(partial)->unread.str(), "parse error on line 2");
	EXPECT_STREQ(loader->getSource(whole)->unread.str(), "");
}

// A system knows the file it was read from and the stamp of that text, until it is destroyed
TEST_F(HubTest, ParticleSystemsKnowTheTextTheyWereReadFrom) {
	write("spray.pt", "system = { emitters[] = { type = \"PointEmitter\" rate = 3 } }");
	const base::ParticleLoader* loader = dynamic_cast<const base::ParticleLoader*>(hub->particles.getDefaultLoader());
	ASSERT_NE(loader, nullptr);
	particle::System* spray = hub->particles.get("spray.pt");
	ASSERT_NE(spray, nullptr);
	const base::ParticleLoader::Source* source = loader->getSource(spray);
	ASSERT_NE(source, nullptr);
	EXPECT_STREQ(source->path, path("spray.pt").c_str());
	base::FileStamp now;
	ASSERT_TRUE(base::FileStamp::read(path("spray.pt").c_str(), now));
	EXPECT_TRUE(source->stamp == now);
	// Changed after the read, the file is not what the system shows
	write("spray.pt", "system = { emitters[] = { type = \"PointEmitter\" rate = 42 } }");
	// The new text is one character longer than the old, so the file differs in size as well as in
	// time. The loader's stamp must still be that of the text it read.
	ASSERT_TRUE(base::FileStamp::read(path("spray.pt").c_str(), now));
	EXPECT_FALSE(loader->getSource(spray)->stamp == now);
	EXPECT_EQ(loader->getSource(nullptr), nullptr);
	hub->particles.release(hub->particles.getEntry("spray.pt"), true);
	// The system is gone by now; its old address serves only as the key to look up.
	EXPECT_EQ(loader->getSource(spray), nullptr);
}

TEST_F(HubTest, ReloadingAShaderReplacesItsProgram) {
	write("r.vert", "#version 130\nin vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n");
	write("r.frag", "#version 130\nout vec4 buf0;\nvoid main() { buf0 = vec4(1.0, 0.0, 0.0, 1.0); }\n");
	base::Shader* shader = hub->shaders.get("r.vert,r.frag");
	ASSERT_NE(shader, nullptr);
	ASSERT_TRUE(base::Resources::compileShader(shader, "r"));
	shader->bind();
	// Both handles are noted before the reload, because the same shader and part objects are
	// expected to live on with new contents.
	unsigned old = shader->getHandle();
	base::ShaderPart* fragment = hub->shaderParts.getExisting("r.frag");
	ASSERT_NE(fragment, nullptr);
	unsigned oldFragment = fragment->getHandle();
	ASSERT_NE(oldFragment, 0u);
	write("r.frag", "#version 130\nout vec4 buf0;\nvoid main() { buf0 = vec4(0.0, 1.0, 0.0, 1.0); }\n");
	EXPECT_TRUE(hub->shaders.reload("r.vert,r.frag"));
	EXPECT_TRUE(shader->isCompiled());
	// GL may hand a freed name out again, so the old program must still exist when the new one is
	// made for the two to be sure to differ.
	EXPECT_NE(shader->getHandle(), old);
	// GL keeps a deleted program alive while it is in use. This shader was bound above, so the
	// reload must also have taken the old program out of use.
	EXPECT_FALSE(glIsProgram(old));
	// The reloaded part compiled its new source into its own shader object, leaving none behind
	EXPECT_EQ(fragment->getHandle(), oldFragment);
	EXPECT_TRUE(fragment->isCompiled());
	GLint attached = 0;
	glGetProgramiv(shader->getHandle(), GL_ATTACHED_SHADERS, &attached);
	EXPECT_EQ(attached, 2);
	// Bound before the reload: binding again uses the new program
	shader->bind();
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ((unsigned)program, shader->getHandle());
	// Culling or a depth test could drop the quad and leave the pixel unpainted.
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	drawFullScreenQuad();
	// The bytes stand for red, green, blue and alpha: opaque green from the new source. The old
	// one would give 0xff0000ff.
	EXPECT_EQ(readPixel(10, 10), 0x00ff00ffu);
	// With the null shader bound, the program is no longer in use when the hub is deleted, so GL
	// can free it at once.
	base::Shader::getNullShader().bind();
}

TEST_F(HubTest, TexturesReloadWhileTheLoaderThreadRuns) {
	base::Image red(2, 2, 3), white(2, 2, 3);
	for(size_t i = 0; i < red.size(); ++i) red.pixels[i] = i % 3 == 0 ? 0xff : 0;
	for(size_t i = 0; i < white.size(); ++i) white.pixels[i] = 0xff;
	ASSERT_EQ(red.savePNG(path("rock_n.png").c_str()), 0);
	// From this update on the loader thread is expected to run and get returns a placeholder. The
	// image tests above never call update and have their images straight from get.
	hub->update();
	ASSERT_TRUE(base::Resources::isLoaderThreadRunning());
	// Runs the hub until the record holds the 2 x 2 image
	auto settle = [this](base::Texture* t) {
		// The placeholder is 1 pixel wide and the image 2, so the width tells them apart. After
		// 5000 rounds of at least a millisecond it gives up, so a decode that never ends fails the
		// test instead of hanging it.
		for(int i = 0; i < 5000 && t->getWidth() != 2; ++i) {
			hub->update();
			base::Thread::sleep(1);
		}
		return t->getWidth() == 2;
	};
	captureOutput();
	base::Texture* texture = hub->textures.get("rock_n.png");
	ASSERT_NE(texture, nullptr);
	// A flat normal stands in until the decode is done
	EXPECT_EQ(texture->getWidth(), 1);
	// The name ends in "_n", so the placeholder is the normal map colour 0x8080ff rather than
	// white.
	EXPECT_EQ(texturePixels(texture, 3), (std::vector<unsigned char>{ 0x80, 0x80, 0xff }));
	ASSERT_TRUE(settle(texture));
	EXPECT_EQ(texturePixels(texture, 3)[0], 0xff);

	// The reload's placeholder and then its image go into the registered record
	ASSERT_EQ(white.savePNG(path("rock_n.png").c_str()), 0);
	EXPECT_TRUE(hub->textures.reload("rock_n.png"));
	EXPECT_EQ(hub->textures.get("rock_n.png"), texture);
	EXPECT_EQ(texture->getWidth(), 1);
	EXPECT_TRUE(settle(texture));
	// All 12 bytes, 2 x 2 pixels of 3, are compared: the first byte is 0xff in the red image too
	// and would not show which one was loaded.
	EXPECT_EQ(texturePixels(texture, 3), std::vector<unsigned char>(12, 0xff));
	capturedOutput();
}

// Text readers stop at a 0 byte; the file and the line are named, and what came before it still counts
TEST_F(HubTest, TextFilesWithAZeroByteSayWhereItIs) {
	const char pt[] = "system = { pool = 40 emitters[] = { type = \"PointEmitter\" } }\n\0system.pool = 2\n";
	const char mat[] = "<material>\n<pass/>\n\0</material>\n";
	const char frag[] = "void main() {}\n\0\n";
	write("smoke.pt", std::string(pt, sizeof(pt) - 1));
	write("hull.mat", std::string(mat, sizeof(mat) - 1));
	write("wave.frag", std::string(frag, sizeof(frag) - 1));
	captureOutput();
	particle::System* smoke = hub->particles.get("smoke.pt");
	hub->materials.get("hull.mat");
	hub->shaderParts.get("wave.frag");
	std::string printed = capturedOutput();
	ASSERT_NE(smoke, nullptr);
	// 40 and not 2: the assignment after the 0 byte must have no effect.
	EXPECT_EQ(smoke->getPoolSize(), 40);
	for(std::string line : { "Error: '" + path("smoke.pt") + "': a 0 byte on line 2: the file is not text, and is read only up to it\n",
	                         "Error: '" + path("hull.mat") + "': a 0 byte on line 3: the file is not text, and is read only up to it\n",
	                         "Error: '" + path("wave.frag") + "': a 0 byte on line 2: the file is not text, and is read only up to it\n" })
		EXPECT_NE(printed.find(line), std::string::npos) << line << "\nnot in:\n" << printed;
}

// Each reader names the file and the real reason it cannot use it, never "not found" for a file
// that is there
TEST_F(HubTest, UnusableFilesSayWhy) {
	base::Image pixel(1, 1, 3);
	// The lambdas hold the fixture, not the hub, and read the hub when called. They therefore keep
	// working after the hub is replaced between the rounds below.
	struct Case { const char* name; std::function<bool()> load; } cases[] = {
		{ "ship.qmf", [this] { return hub->models.get("ship.qmf") != nullptr; } },
		{ "hull.mat", [this] { return hub->materials.get("hull.mat") != nullptr; } },
		{ "smoke.pt", [this] { return hub->particles.get("smoke.pt") != nullptr; } },
		{ "wave.frag", [this] { return hub->shaderParts.get("wave.frag") != nullptr; } },
		{ "sail.png", [this] { return hub->textures.get("sail.png") != nullptr; } },
		{ "rock.dds", [this] { return hub->textures.get("rock.dds") != nullptr; } },
	};
	auto expectReason = [](const std::string& output, const std::string& line) {
		EXPECT_NE(output.find(line), std::string::npos) << output;
		EXPECT_EQ(output.find("not found"), std::string::npos) << output;
		EXPECT_EQ(output.find("Missing"), std::string::npos) << output;
	};
	for(Case& c : cases) {
		SCOPED_TRACE(c.name);
		// A folder in the file's place
		ASSERT_EQ(mkdir(path(c.name).c_str(), 0755), 0);
		captureOutput();
		EXPECT_FALSE(c.load());
		expectReason(capturedOutput(), "Error: Cannot read '" + path(c.name) + "': not a regular file\n");
		// The folder has to go, but the hub still remembers the name as failed. That is why the
		// next round starts with a new hub and scratch folder.
		rmdir(path(c.name).c_str());
	}
	// Empty files: the reader of each format says so, or says it is not of its format
	HubTest::TearDown();
	HubTest::SetUp();
	for(Case& c : cases) {
		SCOPED_TRACE(c.name);
		write(c.name, "");
		captureOutput();
		EXPECT_FALSE(c.load());
		std::string output = capturedOutput();
		// The wording differs from format to format, so only the full path is required in the
		// message.
		EXPECT_NE(output.find(path(c.name)), std::string::npos) << output;
		EXPECT_EQ(output.find("not found"), std::string::npos) << output;
	}
	// Without permission to read. Root reads files of mode 000, so as root the files are read as
	// the unprivileged user "nobody" for this case
	HubTest::TearDown();
	HubTest::SetUp();
	// mkdtemp makes a folder that only its owner can enter. Another user must be able to pass
	// through it, or the failure would come from the folder and not from the file.
	chmod(dir.c_str(), 0755);
	uid_t user = geteuid();
	// Only the effective user changes. The real one stays root, which is what allows the later
	// switches back.
	if(user == 0 && seteuid(65534) != 0) GTEST_SKIP() << "running as root and cannot act as another user, so a file of mode 000 stays readable";
	for(Case& c : cases) {
		SCOPED_TRACE(c.name);
		if(user == 0) {
			// The folder belongs to root, so writing the file needs root again. The unprivileged
			// user comes back after the chmod and before the load.
			EXPECT_EQ(seteuid(0), 0);
		}
		write(c.name, "x");
		chmod(path(c.name).c_str(), 0);
		if(user == 0) {
			EXPECT_EQ(seteuid(65534), 0);
		}
		captureOutput();
		EXPECT_FALSE(c.load());
		expectReason(capturedOutput(), "Error: Cannot read '" + path(c.name) + "': Permission denied\n");
	}
	// Root again, so that the teardown can delete the folder and its files.
	if(user == 0) {
		EXPECT_EQ(seteuid(0), 0);
	}
}

// A shader loaded and released again and again leaves no program behind, and its parts take their
// shader objects with them once released too; a material's own shader goes with the hub
TEST_F(HubTest, ReleasedShadersLeaveNoGLObjects) {
	write("p.vert", "#version 130\nin vec3 vertex;\nvoid main() { gl_Position = vec4(vertex, 1.0); }\n");
	write("p.frag", "#version 130\nout vec4 buf0;\nvoid main() { buf0 = vec4(1.0); }\n");
	write("both.glsl", combined);
	for(const char* name : { "p.vert,p.frag", "both.glsl" }) {
		std::vector<unsigned> programs;
		for(int round = 0; round < 3; ++round) {
			base::Shader* shader = hub->shaders.get(name);
			ASSERT_NE(shader, nullptr) << name;
			ASSERT_TRUE(base::Resources::compileShader(shader, name));
			programs.push_back(shader->getHandle());
			EXPECT_TRUE(glIsProgram(programs.back()));
			// The shader object ends here, so later checks use only the handle noted above.
			EXPECT_TRUE(hub->shaders.release(hub->shaders.getEntry(name)));
			// The handles of earlier rounds are checked again as well. GL may give a freed name to
			// a new program, so this has to wait until the current one is released too.
			for(unsigned program : programs) EXPECT_FALSE(glIsProgram(program)) << name << ", round " << round;
		}
	}
	// The parts stay for the next load until they are released themselves
	std::vector<unsigned> shaders;
	for(const char* part : { "p.vert", "p.frag", "VS:both.glsl", "FS:both.glsl" }) {
		base::ResourceManager<base::ShaderPart>::Entry* entry = hub->shaderParts.getEntry(part);
		ASSERT_NE(entry, nullptr) << part;
		ASSERT_NE(entry->resource, nullptr) << part;
		// The handle is read before the release, after which the entry's resource is no longer
		// there to ask.
		shaders.push_back(entry->resource->getHandle());
		EXPECT_TRUE(isShader(shaders.back())) << part;
		hub->shaderParts.release(entry, true);
	}
	// GL keeps a deleted shader object for as long as it is attached to a program. The programs
	// went in the loop above, so nothing holds these back.
	for(unsigned shader : shaders) EXPECT_FALSE(isShader(shader));

	write("own.mat", "<material><shader file='both.glsl'/></material>");
	base::Material* material = hub->materials.get("own.mat");
	ASSERT_NE(material, nullptr);
	ASSERT_NE(material->getPass(0), nullptr);
	base::Shader* own = material->getPass(0)->getShader();
	ASSERT_NE(own, nullptr);
	ASSERT_TRUE(own->isCompiled());
	// Read while the hub lives, as the shader and its parts go with it.
	const unsigned program = own->getHandle(), vertex = own->getParts()[0]->getHandle();
	delete hub;
	// The teardown deletes hub again, which does nothing on null.
	hub = nullptr;
	// Compiling the material may have left its program in use, which GL keeps until another is
	base::Shader::getNullShader().bind();
	EXPECT_FALSE(glIsProgram(program));
	EXPECT_FALSE(isShader(vertex));
}
