/*
 * Feeds small XML texts and files to the resource readers and checks both the objects that come
 * out and the text printed on the way. The early tests call single readers directly: numbers, enum
 * words, shader variables, blend and state elements. The later ones write files through the
 * fixture and load them through the hub, so they also cover lookup by name, includes, inheritance
 * and shared variable sets. captureOutput() goes before the code whose messages matter and
 * capturedOutput() after it, since most checks compare that text. Materials obtained from the
 * local read() are deleted by the test, while those fetched from hub->materials are left to the
 * hub.
 */
#include "printed.h"
#include "resourcefixture.h"
#include <base/material.h>
#include <base/shader.h>
#include <base/shadervars.h>
#include <base/texture.h>
#include <base/xml.h>
#include <base/opengl.h>
#include <cstring>
#include <vector>


namespace {

const char* const flatShader = "#version 130\n#pragma vertex_shader\nin vec3 vertex;\nuniform mat4 transform;\n"
	"void main() { gl_Position = transform * vec4(vertex, 1.0); }\n"
	"#pragma fragment_shader\nuniform vec4 colour;\nuniform vec3 tint;\nout vec4 buf0;\nvoid main() { buf0 = colour * vec4(tint, 1.0); }\n";

// A material read from XML text, named "test"
base::Material* read(base::Resources* hub, const char* text) {
	// The result belongs to the caller and is null when the material extends a base that cannot be
	// found.
	base::XML document = base::XML::parse(text);
	return base::Resources::readMaterial(hub, document, "test");
}

// Copies as many floats as getSize reports, such as 3 for a vec3 or 16 for a mat4. An absent
// variable gives an empty vector, so a comparison fails instead of reading through null.
std::vector<float> floats(const base::ShaderVars& vars, const char* name) {
	const float* v = vars.getFloat(name);
	return v ? std::vector<float>(v, v + vars.getSize(name)) : std::vector<float>();
}

}

TEST(ResourceParsing, Numbers) {
	// count is how many numbers were read, values the whole array afterwards. Reading stops at the
	// first thing that is neither blank nor number, so "1,2,3" gives 1, and it stops at the limit
	// of 3, so the 4 in the second case is dropped.
	struct Case { const char* text; int count; std::vector<float> values; } cases[] = {
		{ "1 2", 2, { 1, 2, 0 } },
		{ " \t\r\n0.5\n-2e1 3 4", 3, { 0.5f, -20, 3 } },
		{ "1,2,3", 1, { 1, 0, 0 } },
		{ "", 0, { 0, 0, 0 } },
		{ "x 1", 0, { 0, 0, 0 } },
	};
	for(const Case& c : cases) {
		// The nines make leftovers visible: "1 2" must end as 1 2 0, which shows that unread
		// places are set to zero and not left as they were.
		float v[3] = { 9, 9, 9 };
		EXPECT_EQ(base::Resources::parseNumbers(c.text, v, 3), c.count) << c.text;
		EXPECT_EQ(std::vector<float>(v, v + 3), c.values) << c.text;
	}
	const char* const keywords[] = { "none", "back", "front" };
	captureOutput();
	// The result is the position in the keyword table, so "front" gives 2.
	EXPECT_EQ(base::Resources::lookupEnum("front", 3, keywords), 2);
	EXPECT_EQ(base::Resources::lookupEnum("", 3, keywords), -1);
	// Keywords are matched with their case. The single line expected below also shows that the
	// lookup before this one failed silently.
	EXPECT_EQ(base::Resources::lookupEnum("Back", 3, keywords), -1);
	EXPECT_EQ(capturedOutput(), "Error: Invalid resource enum value 'Back'\n");
}

TEST_F(HubTest, ShaderVariables) {
	// Eight of these elements are good and three are refused, each of the three for a different
	// reason: an unknown type, an unknown auto name, and a type word that is no shader type.
	base::XML document = base::XML::parse("<v>"
		"<variable name='i' type='int' value='#10'/>"
		"<variable name='f' type='float' value='2.5'/>"
		"<variable name='partial' type='vec3' value='1 2'/>"
		"<variable name='rgb' type='vec3' r='0.5' g='0.25'/>"
		"<variable name='mixed' type='vec4' x='1' y='2' z='3' w='4' g='7'/>"
		"<variable name='empty' type='mat4'/>"
		"<variable name='m' type='mat4' value='1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1'/>"
		"<variable name='t' type='auto' value='time'/>"
		"<variable name='bad' type='vec5'/>"
		"<variable name='noauto' type='auto' value='never'/>"
		"<variable name='what' type='double'/>"
		"</v>");
	base::ShaderVars vars;
	captureOutput();
	// One set collects every element, so a refused one must not stop those after it. The messages
	// come in document order.
	for(const base::XMLElement& e : document) base::Resources::readShaderVariable(&vars, e);
	EXPECT_EQ(capturedOutput(), "Material Error: Invalid variable type 'vec5'\n"
		"Material Error: No such auto variable 'never'\n"
		"Error: Invalid shader variable type double for what\n");
	// A leading # marks hexadecimal, so #10 is 16.
	EXPECT_EQ(*vars.getInt("i"), 16);
	EXPECT_EQ(floats(vars, "f"), std::vector<float>{ 2.5f });
	EXPECT_EQ(floats(vars, "partial"), (std::vector<float>{ 1, 2, 0 }));
	EXPECT_EQ(floats(vars, "rgb"), (std::vector<float>{ 0.5f, 0.25f, 0 }));
	// g names the same component as y. Both are given here and g wins, which turns 1 2 3 4 into 1
	// 7 3 4.
	EXPECT_EQ(floats(vars, "mixed"), (std::vector<float>{ 1, 7, 3, 4 }));
	EXPECT_EQ(floats(vars, "empty"), std::vector<float>(16, 0.0f));
	// The sixteen values are kept in the order written, so the translation 5 6 7 starts at index
	// 12.
	EXPECT_EQ(floats(vars, "m")[12], 5);
	EXPECT_TRUE(vars.has("t"));
	EXPECT_FALSE(vars.has("bad"));
	EXPECT_FALSE(vars.has("noauto"));
	// Eleven elements less the three refused ones.
	EXPECT_EQ(vars.getCount(), 8);
}

TEST_F(HubTest, BlendAndStateTables) {
	// mode and alpha are the numbers passed to BlendState::set. Without an alpha attribute the
	// alpha mode follows the colour mode, and the unknown word 'glow' falls back to it too, giving
	// 3 and 3. With mode 'none' the alpha word has no effect.
	struct Case { const char* xml; int mode, alpha; } blends[] = {
		{ "<blend mode='alpha'/>", 1, 1 },
		{ "<blend mode='add' alpha='none'/>", 2, 0 },
		{ "<blend mode='multiply' alpha='glow'/>", 3, 3 },
		{ "<blend mode='none' alpha='add'/>", 0, 0 },
		{ "<blend/>", 0, 0 },
	};
	for(const Case& c : blends) {
		base::Material material;
		base::Pass* pass = material.addPass("default");
		pass->blend.set(1);	// every blend element replaces what was there
		captureOutput();
		base::Resources::readMaterialPass(hub, base::XML::parse((std::string("<m>") + c.xml + "</m>").c_str()), pass);
		// The text is fetched and dropped, as only the resulting blend state is compared here.
		capturedOutput();
		base::BlendState expected;
		// For mode 0 the expected state stays as constructed, so the blending set on the pass
		// beforehand must have been switched off again.
		if(c.mode) expected.set(c.mode, c.alpha);
		EXPECT_TRUE(pass->blend == expected) << c.xml;
	}

	base::Material material;
	base::Pass* pass = material.addPass("default");
	// Values other than the defaults are set first, to show that a state element lacking these
	// attributes puts the defaults back.
	pass->state.cullMode = base::DrawState::CULL_NONE;
	pass->state.wireframe = true;
	base::Resources::readMaterialPass(hub, base::XML::parse("<m><state colour='brg'/></m>"), pass);
	// One bit for each of the three letters, 1 + 2 + 4 = 7, in whatever order they are written.
	EXPECT_EQ(pass->state.colourMask, 7);
	EXPECT_EQ(pass->state.cullMode, base::DrawState::CULL_BACK);
	EXPECT_EQ(pass->state.depthFunction, base::DrawState::DEPTH_LEQUAL);
	EXPECT_TRUE(pass->state.depthWrite);
	EXPECT_FALSE(pass->state.wireframe);
	captureOutput();
	// Two state elements in one pass are applied in turn. The second names neither depthWrite nor
	// wireframe, so what the first said about depth writing is reset to true, and its bad cull
	// word ends as back-face culling.
	base::Resources::readMaterialPass(hub, base::XML::parse(
		"<m><state cull='front' depth='disabled' depthWrite='0' wireframe='1' offset='1.5' colour=''/><state cull='sideways' depth='greater'/></m>"), pass);
	EXPECT_EQ(capturedOutput(), "Error: Invalid resource enum value 'sideways'\n");
	EXPECT_EQ(pass->state.cullMode, base::DrawState::CULL_BACK);
	EXPECT_EQ(pass->state.depthFunction, base::DrawState::DEPTH_GREATER);
	EXPECT_EQ(pass->state.colourMask, 0);	// the second state leaves the mask alone
	EXPECT_TRUE(pass->state.depthWrite);
}

TEST_F(HubTest, MaterialsWithShadersTexturesAndSchemes) {
	write("flat.glsl", flatShader);
	captureOutput();
	// The body of the material fills the first pass, and each scheme that can be built adds one
	// more. The missing texture and the unknown material only cause messages, so a material still
	// comes back.
	base::Material* material = read(hub,
		"<material><shader name='flat' file='flat.glsl'/><texture name='map' file='#ff0000'/><texture name='lost' file='gone.png'/>"
		"<variable name='tint' type='vec3' value='1 1 1'/><blend mode='alpha'/>"
		"<scheme name='copy'><variable name='tint' type='vec3' value='0 1 0'/></scheme>"
		"<scheme name='fresh' material=''/>"
		"<scheme name='other' material='nowhere'/>"
		"</material>");
	std::string output = capturedOutput();
	ASSERT_NE(material, nullptr);
	EXPECT_NE(output.find("Error: Texture 'gone.png' not found\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Could not locate material nowhere referenced by material test\n"), std::string::npos) << output;
	// The first pass, 'copy' and 'fresh'. The scheme 'other' adds none because the material it
	// refers to does not exist.
	ASSERT_EQ(material->getPassCount(), 3);
	base::Pass* first = material->getPass(0);
	ASSERT_NE(first->getShader(), nullptr);
	EXPECT_TRUE(first->getShader()->isCompiled());
	// A colour written in place of a file name makes a texture that the manager keeps under that
	// same text.
	EXPECT_EQ(first->getTexture("map"), hub->textures.getExisting("#ff0000"));
	EXPECT_EQ(first->getTexture("lost"), nullptr);

	// A scheme without a material attribute starts from the first pass: shader, texture and blend
	// are carried over before its own elements are read.
	base::Pass* copy = material->getPass(1);
	EXPECT_EQ(copy->getScheme(), base::Material::getSchemeId("copy"));
	EXPECT_EQ(copy->getShader(), first->getShader());
	EXPECT_EQ(copy->getTexture("map"), first->getTexture("map"));
	EXPECT_TRUE(copy->blend == first->blend);
	EXPECT_EQ(floats(copy->getVariables(), "tint"), (std::vector<float>{ 0, 1, 0 }));
	// The variables are copied and not shared, so the green tint of the scheme must not reach the
	// first pass.
	EXPECT_EQ(floats(first->getVariables(), "tint"), (std::vector<float>{ 1, 1, 1 }));

	// This scheme inherits nothing: no shader, no textures, and blending off.
	base::Pass* fresh = material->getPass(2);
	EXPECT_EQ(fresh->getShader(), nullptr);
	EXPECT_EQ(fresh->getTextureCount(), 0);
	EXPECT_FALSE(fresh->blend.enabled);
	delete material;

	// A shader of that name is shared, not read again
	remove(path("flat.glsl").c_str());
	hub->shaders.add("flat", new base::Shader(), nullptr, 1);
	// With the file removed, reading it again could not give a shader, so the pass can only have
	// taken the one held by the manager.
	material = read(hub, "<material><shader name='flat' file='flat.glsl'/></material>");
	EXPECT_EQ(material->getPass(0)->getShader(), hub->shaders.getExisting("flat"));
	delete material;
}

// A texture that is there but cannot be read is not called missing, the first time (after the
// loader's reason) or later (the manager does not try the name again)
TEST_F(HubTest, TextureThatCannotBeReadIsNotCalledMissing) {
	// 44 bytes in all, with the right magic word but far short of the 128 that a DDS file needs
	// before its pixels. The file is found and then fails inside the loader.
	write("broken.dds", std::string("DDS ") + std::string(40, '\0'));
	const char* text = "<material><texture name='map' file='broken.dds'/><texture name='lost' file='gone.dds'/></material>";
	const std::string reason = "Resource Error: Invalid dds file '" + path("broken.dds") + "': truncated header\n";
	const std::string expected[] = {
		reason + "Error: Texture 'broken.dds' could not be read\nError: Texture 'gone.dds' not found\n",
		"Error: Texture 'broken.dds' could not be read\nError: Texture 'gone.dds' not found\n",
	};
	// Both rounds use the same hub, which is how the second one meets the failure remembered from
	// the first.
	for(const std::string& lines : expected) {
		captureOutput();
		base::Material* material = read(hub, text);
		std::string output = capturedOutput();
		ASSERT_NE(material, nullptr);
		EXPECT_EQ(output, lines);
		EXPECT_EQ(material->getPass(0)->getTexture("map"), nullptr);
		delete material;
	}
}

TEST_F(HubTest, ExtendedMaterials) {
	write("flat.glsl", flatShader);
	// The base has a shader and a red tint. The derived material below replaces the tint and
	// inherits the shader.
	write("base.mat", "<material><shader file='flat.glsl'/><variable name='tint' type='vec3' value='1 0 0'/></material>");
	write("self.mat", "<material extend='self.mat'/>");
	write("ping.mat", "<material extend='pong.mat'/>");
	write("pong.mat", "<material extend='ping.mat'/>");

	base::Material* derived = read(hub, "<material extend='base.mat'><variable name='tint' type='vec3' value='0 0 1'/></material>");
	ASSERT_NE(derived, nullptr);
	// Extending a file loads it into the manager under its file name, where it stays after the
	// derived material is deleted.
	base::Material* original = hub->materials.getExisting("base.mat");
	ASSERT_NE(original, nullptr);
	// The base keeps its red although the derived pass was set to blue, so each pass has its own
	// variables, while the shader is one shared object.
	EXPECT_EQ(floats(original->getPass(0)->getVariables(), "tint"), (std::vector<float>{ 1, 0, 0 }));
	EXPECT_EQ(floats(derived->getPass(0)->getVariables(), "tint"), (std::vector<float>{ 0, 0, 1 }));
	EXPECT_EQ(derived->getPass(0)->getShader(), original->getPass(0)->getShader());
	delete derived;

	captureOutput();
	EXPECT_EQ(read(hub, "<material extend='missing.mat'/>"), nullptr);
	EXPECT_EQ(capturedOutput(), "MaterialLoader: File not found missing.mat\n"
		"Error: Failed to find base material 'missing.mat' for material 'test'\n");
	// Cycles end with a message instead of a stack overflow
	captureOutput();
	EXPECT_EQ(hub->materials.get("self.mat"), nullptr);
	// Loading ping.mat asks for pong.mat, which asks for ping.mat while that is still being
	// loaded. The message names the material where the circle closes.
	EXPECT_EQ(hub->materials.get("ping.mat"), nullptr);
	std::string output = capturedOutput();
	EXPECT_NE(output.find("Error: Material 'self.mat' extends itself\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Error: Material 'ping.mat' extends itself\n"), std::string::npos) << output;
}

TEST_F(HubTest, ResourceListsAndMaterialFiles) {
	write("flat.glsl", flatShader);
	write("lists/more.xml", "<list><material name='green'><shader file='flat.glsl'/></material><thing/></list>");
	// The first include climbs out of the folder of the list and the second is an absolute path.
	// Both are refused, and the third is still read.
	write("lists/main.xml", "<list><include file='../list.xml'/><include file='/etc/passwd'/><include file='more.xml'/></list>");
	captureOutput();
	// The list of a material file is read; the file name becomes an alias of its first material
	write("list.xml", "<list><material name='solo'><shader file='flat.glsl'/></material><material name='second'/></list>");
	base::Material* solo = hub->materials.get("list.xml");
	EXPECT_NE(solo, nullptr);
	EXPECT_EQ(solo, hub->materials.getExisting("solo"));
	// Every material of the list is registered, not just the one that the file name leads to.
	EXPECT_NE(hub->materials.getExisting("second"), nullptr);

	// Refused includes and unknown element types are reported but do not make the load fail.
	EXPECT_TRUE(hub->loadResourceFile(path("lists/main.xml").c_str()));
	std::string output = capturedOutput();
	EXPECT_NE(output.find("Error: Resource file outside the data folder: ../list.xml\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Error: Resource file outside the data folder: /etc/passwd\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Warning: Unknown resource type thing\n"), std::string::npos) << output;
	EXPECT_NE(hub->materials.getExisting("green"), nullptr);

	// Includes beside the list, an entry without a resource for a missing base, unnamed materials
	write("lists/list.xml", "<list><include file='more.xml'/><material name='first' extend='green'/><material name='broken' extend='nothing'/>"
		"<material/></list>");
	captureOutput();
	EXPECT_TRUE(hub->loadResourceFile(path("lists/list.xml").c_str()));
	output = capturedOutput();
	EXPECT_NE(output.find("Warning: Unnamed material in " + path("lists/list.xml") + "\n"), std::string::npos) << output;
	EXPECT_NE(hub->materials.getExisting("first"), nullptr);
	// A material whose base is missing keeps its entry, so the name is known but has no resource
	// behind it.
	auto* entry = hub->materials.getEntry("broken");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->resource, nullptr);

	captureOutput();
	EXPECT_FALSE(hub->loadResourceFile(path("nothing.xml").c_str()));
	write("empty.xml", "<list/>");
	// A list with nothing in it fails in the same way as a missing file, with the same message.
	EXPECT_FALSE(hub->loadResourceFile(path("empty.xml").c_str()));
	EXPECT_EQ(capturedOutput(), "Error: Failed to load resource file: " + path("nothing.xml") + "\n"
		"Error: Failed to load resource file: " + path("empty.xml") + "\n");
}

TEST_F(HubTest, IncludeCyclesAreReported) {
	write("a.xml", "<list><include file='b.xml'/><shared name='s'><variable name='x' type='int' value='1'/></shared></list>");
	write("b.xml", "<list><include file='a.xml'/></list>");
	captureOutput();
	// a.xml includes b.xml, which includes a.xml again. Only the inner include fails, so the rest
	// of the outer file is still read and the shared set 's' exists at the end.
	EXPECT_TRUE(hub->loadResourceFile(path("a.xml").c_str()));
	std::string output = capturedOutput();
	EXPECT_NE(output.find("Error: Resource file " + path("a.xml") + " includes itself\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Failed to load resource file a.xml\n"), std::string::npos) << output;
	EXPECT_NE(hub->shaderVars.getExisting("s"), nullptr);
}

TEST_F(HubTest, SharedVariablesUpdateInPlaceAndRecompileTheirUsers) {
	write("flat.glsl", flatShader);
	// At list level a shared element defines a set, and inside a material it refers to one by
	// name. A reference to an unknown set is reported and skipped.
	write("shared.xml", "<list><shared name='light'><variable name='tint' type='vec3' value='1 0 0'/></shared>"
		"<material name='lamp'><shader file='flat.glsl'/><shared name='light'/><shared name='absent'/></material></list>");
	captureOutput();
	ASSERT_TRUE(hub->loadResourceFile(path("shared.xml").c_str()));
	EXPECT_EQ(capturedOutput(), "Error: Missing shared shadervars absent\n");
	base::ShaderVars* light = hub->shaderVars.getExisting("light");
	ASSERT_NE(light, nullptr);
	base::Pass* pass = hub->materials.getExisting("lamp")->getPass(0);
	EXPECT_TRUE(pass->hasSharedVariables(light));

	// A new shader behind the pass shows whether the pass was compiled again
	write("other.glsl", flatShader);
	base::Shader* fresh = hub->shaders.get("other.glsl");
	pass->setShader(fresh);
	// Neither fetching the shader nor setting it on the pass compiles it, so a compiled state
	// later on must come from the reload.
	EXPECT_FALSE(fresh->isCompiled());
	write("again.xml", "<list><shared name='light'><variable name='tint' type='vec3' value='0 1 0'/></shared><shared name='light'/></list>");
	ASSERT_TRUE(hub->loadResourceFile(path("again.xml").c_str()));
	// The pass holds on to this very object, so a reload has to change it in place. A new object
	// would leave the pass with the old values.
	EXPECT_EQ(hub->shaderVars.getExisting("light"), light);
	// The second, bodiless 'light' element in the file does not clear what the first one set.
	EXPECT_EQ(floats(*light, "tint"), (std::vector<float>{ 0, 1, 0 }));
	EXPECT_TRUE(fresh->isCompiled());
}

TEST_F(HubTest, UnnamedSharedSetsAreOneSet) {
	write("unnamed.xml", "<list><shared><variable name='a' type='float' value='1'/></shared>"
		"<shared><variable name='b' type='float' value='2'/></shared></list>");
	captureOutput();
	ASSERT_TRUE(hub->loadResourceFile(path("unnamed.xml").c_str()));
	// One warning for each unnamed element, and the load still succeeds.
	EXPECT_EQ(capturedOutput(), "Warning: Unnamed shared in " + path("unnamed.xml") + "\n"
		"Warning: Unnamed shared in " + path("unnamed.xml") + "\n");
	base::ShaderVars* vars = hub->shaderVars.getEntry("")->resource;
	ASSERT_NE(vars, nullptr);
	// b comes from the second element, so that element reached the same entry as the first.
	EXPECT_EQ(floats(*vars, "b"), (std::vector<float>{ 2 }));
}
