/*
 * Tests the way from shader source to a GL program. The first tests need no context: they put text
 * through the preprocessor, which picks out one stage's sections, and check the define lists and
 * source sharing of parts. The rest use a live window and follow parts through compile and link to
 * binding, uniforms and a drawn pixel, or to the log of a failure. The last ones cover lifetime:
 * copies share GL objects until the last holder goes. Parts given to the Shader constructor are
 * copied and owned, while attached parts stay the caller's.
 */
#include "printed.h"
#include "glfixture.h"
#include <base/shader.h>
#include <gtest/gtest.h>
#include <string>

using base::Shader;
using base::ShaderPart;

TEST(ShaderPreprocess, Cases) {
	struct Case {
		const char* name;
		const char* source;
		ShaderPart::Type type;
		// True when the source has a version line that counts or a stage section, even one of
		// another stage. Otherwise the version is 0 and the output is empty.
		bool result;
		int version;
		const char* output;
	};
	const char* fiveLines =
		"#version 330\n#pragma vertex_shader\nvoid v() {}\n#pragma fragment_shader\nvoid f() {}\n";
	const Case cases[] = {
		{ "fragment of five lines", fiveLines, ShaderPart::FRAGMENT, true, 330,
		  "//  --   330\n#line 4\n// fragment_shader\nvoid f() {}\n" },
		{ "vertex of five lines", fiveLines, ShaderPart::VERTEX, true, 330,
		  "//  --   330\n#line 2\n// vertex_shader\nvoid v() {}\n" },
		{ "indented version counts", " \t#version 150\nvoid main() {}", ShaderPart::VERTEX, true, 150,
		  " \t//  --   150\nvoid main() {}" },
		{ "embedded version does not", "int x; #version 150\nvoid main() {}", ShaderPart::VERTEX, false, 0, "" },
		{ "embedded then counting", "// #version 100\n#version 120\n", ShaderPart::VERTEX, true, 120,
		  "// #version 100\n//  --   120\n" },
		{ "version without digits", "#version core\n", ShaderPart::VERTEX, true, 0, "//  --   core\n" },
		{ "plain text", "void main() {}\n", ShaderPart::FRAGMENT, false, 0, "" },
		{ "unknown pragma is no section", "#pragma optimize(off)\nvoid main() {}", ShaderPart::VERTEX, false, 0, "" },
		{ "stage word is a prefix", "#pragma vertex_shaders\na\n", ShaderPart::VERTEX, true, 0, "#line 0\n// vertex_shaders\na\n" },
		{ "pragma at line end is passed over", "x\n#pragma\n#pragma\tgeometry_shader\ng\n", ShaderPart::GEOMETRY, true, 0,
		  "x\n#pragma\n#line 2\n//\tgeometry_shader\ng\n" },
		{ "other stages are dropped", "common\n#pragma fragment_shader\nf\n", ShaderPart::VERTEX, true, 0, "common\n" },
		{ "several sections of one stage", "#pragma vertex_shader\na\n#pragma fragment_shader\nb\n#pragma vertex_shader\nc\n",
		  ShaderPart::VERTEX, true, 0, "#line 0\n// vertex_shader\na\n#line 4\n// vertex_shader\nc\n" },
		{ "version inside a section", "#pragma vertex_shader\n#version 140\nv\n", ShaderPart::VERTEX, true, 140,
		  "#line 0\n// vertex_shader\n//  --   140\nv\n" },
	};
	for(const Case& c : cases) {
		// Neither starting value is expected by any case, so a call that returns false must still
		// have written 0 and emptied the output.
		int version = -1;
		base::String out("stale");
		EXPECT_EQ(ShaderPart::preprocess(c.source, c.type, version, out), c.result) << c.name;
		EXPECT_EQ(version, c.version) << c.name;
		EXPECT_STREQ(out.str(), c.output) << c.name;
	}
}

TEST(ShaderPreprocess, SectionsPastTheLimitAreIgnored) {
	std::string source;
	// Each section carries its own number: s0 to s30 are the 31 that fit, and s31 is the first to
	// be dropped.
	for(int i = 0; i < 40; ++i) source += "#pragma vertex_shader\nint s" + std::to_string(i) + ";\n";
	int version = 0;
	base::String out;
	captureOutput();
	EXPECT_TRUE(ShaderPart::preprocess(source.c_str(), ShaderPart::VERTEX, version, out));
	EXPECT_EQ(capturedOutput(), "Warning: Shader source has more than 31 sections, the rest are ignored\n");
	std::string text = out.str();
	EXPECT_NE(text.find("int s30;"), std::string::npos);
	EXPECT_EQ(text.find("int s31;"), std::string::npos);
	EXPECT_EQ(text.find("#pragma"), std::string::npos);
}

TEST(ShaderDefines, ParseFindAddAndRemove) {
	// Blanks before a define are skipped and blanks after it are kept, and the empty entry between
	// the two commas is not counted, which leaves three.
	ShaderPart part(ShaderPart::FRAGMENT, nullptr, " A, B=2 ,,C");
	EXPECT_TRUE(part.hasChanged());
	ASSERT_EQ(part.getDefineCount(), 3);
	EXPECT_STREQ(part.getDefine(0), "A");
	EXPECT_STREQ(part.getDefine(1), "B=2 ");
	EXPECT_STREQ(part.getDefine(2), "C");
	EXPECT_EQ(part.findDefine("B"), 1);
	// The whole name has to match: B=2 is found as B, but a longer name that merely begins with B
	// is not.
	EXPECT_EQ(part.findDefine("BB"), -1);
	EXPECT_FALSE(part.hasDefine("D"));

	// A semicolon separates defines as a comma does, and a blank ends the name as = does, so "B 3"
	// is B with a value.
	ShaderPart spaced(ShaderPart::VERTEX, nullptr, "B 3;BB");
	EXPECT_EQ(spaced.findDefine("B"), 0);
	EXPECT_EQ(spaced.findDefine("BB"), 1);

	part.removeDefine("A"); // the last takes its place
	EXPECT_STREQ(part.getDefine(0), "C");
	EXPECT_STREQ(part.getDefine(1), "B=2 ");
	part.addDefine("B=5"); // replaces B, never two values for one name
	ASSERT_EQ(part.getDefineCount(), 2);
	EXPECT_STREQ(part.getDefine(1), "B=5");

	// With neither source nor defines there is nothing to compile, and setting an empty list over
	// an empty one is no change either. The first real define is.
	ShaderPart quiet(ShaderPart::VERTEX);
	EXPECT_FALSE(quiet.hasChanged());
	quiet.setDefines("");
	EXPECT_FALSE(quiet.hasChanged());
	quiet.setDefines(";X");
	EXPECT_TRUE(quiet.hasChanged());
	EXPECT_EQ(quiet.getDefineCount(), 1);
}

TEST(ShaderDefines, LongListsStopAtTheLastWholeDefine) {
	std::string list;
	for(int i = 0; list.size() < 600; ++i) list += "NAME_" + std::to_string(i) + "=1,";
	captureOutput();
	// The list runs past 511 characters in the middle of a define. That one must go completely, as
	// half a name would define something else.
	ShaderPart part(ShaderPart::VERTEX, nullptr, list.c_str());
	EXPECT_EQ(capturedOutput(), "Warning: Shader define list longer than 511 characters, the rest is ignored\n");
	size_t kept = 0;
	for(int i = 0; i < part.getDefineCount(); ++i) {
		EXPECT_EQ(std::string(part.getDefine(i)), "NAME_" + std::to_string(i) + "=1");
		// The extra one counts the separator. Ten entries of 9 characters and 42 of 10 make 510,
		// and another would pass 511.
		kept += strlen(part.getDefine(i)) + 1;
	}
	EXPECT_LE(kept, 511u);
	// Allows one more whole define to be lost, which leaves 500, but not two, which leave 490.
	EXPECT_GT(kept, 490u);
}

TEST(ShaderParts, CopiesShareSourceAndCopyDefines) {
	ShaderPart a(ShaderPart::VERTEX, "void main() {}", "X");
	ShaderPart b(a);
	EXPECT_EQ(b.getSource(), a.getSource()); // the same text
	// The copy counts as changed, as it has not been compiled itself.
	EXPECT_TRUE(b.hasChanged());
	b.addDefine("Y");
	EXPECT_EQ(a.getDefineCount(), 1);
	ShaderPart c(ShaderPart::FRAGMENT);
	// Assignment takes over the stage as well, so a fragment part turns into a vertex part here.
	c = b;
	EXPECT_EQ(c.getType(), ShaderPart::VERTEX);
	EXPECT_EQ(c.getDefineCount(), 2);
	ShaderPart d(std::move(c));
	// A part that was moved from is left empty, with no source and no defines, and may still be
	// asked about them.
	EXPECT_EQ(c.getSource(), nullptr);
	EXPECT_EQ(c.getDefineCount(), 0);
	EXPECT_EQ(d.getSource(), a.getSource());
	// New source for one holder leaves the shared text alone: b still reads the old one.
	a.setSource("other");
	EXPECT_STREQ(b.getSource(), "void main() {}");
	a.releaseSource();
	EXPECT_FALSE(a.compile()); // no source: fails without GL
}

// Fails any test that leaves a GL error behind. The check comes before the base teardown because
// it needs the context.
class ShaderGL : public GLTest {
	protected:
	void TearDown() override {
		EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}
};

// Reads the built-in gl_Vertex, so plain glVertex2f calls can feed it without any attribute set
// up.
static const char* vertexSource =
	"void main() { gl_Position = gl_Vertex; }\n";

TEST_F(ShaderGL, HeaderCarriesVersionDefinesAndStage) {
	// Compiles only when the header defines A, B as 2 and C, the stage, and the source's version
	const char* source =
		"#version 130\n"
		"#pragma vertex_shader\n"
		"#error vertex section compiled as fragment\n"
		"#pragma fragment_shader\n"
		"#if !defined(A) || B != 2 || !defined(C) || !defined(FRAGMENT_SHADER) || defined(VERTEX_SHADER)\n"
		"#error header\n"
		"#endif\n"
		"#if __VERSION__ != 130\n"
		"#error version\n"
		"#endif\n"
		"out vec4 colour;\n"
		"void main() { colour = vec4(1.0); }\n";
	// The section of the other stage holds an #error, so this compiles only if the preprocessor
	// cut it out.
	ShaderPart part(ShaderPart::FRAGMENT, source, " A, B=2 ,,C");
	EXPECT_TRUE(part.compile());
	char log[512];
	part.getLog(log, sizeof log);
	EXPECT_TRUE(part.isCompiled()) << log;
	EXPECT_FALSE(part.hasChanged());
	unsigned handle = part.getHandle();
	// B=3 takes the place of B=2, so the source's own "#error header" fires. Finding that word in
	// the log proves that the new define reached the compiler. The handle stays the same even
	// though the compile fails.
	part.addDefine("B=3");
	EXPECT_FALSE(part.compile()); // the same GL shader, compiled again
	EXPECT_EQ(part.getHandle(), handle);
	EXPECT_GT(part.getLog(log, sizeof log), 0);
	EXPECT_NE(std::string(log).find("header"), std::string::npos) << log;
}

TEST_F(ShaderGL, StagesWithoutCompilerAndOverlongHeaders) {
	// A stage the context cannot make a shader for fails without printing: the output checked at
	// the end holds only the header message. The log then gives a fixed text in place of the
	// driver's.
	ShaderPart tess(ShaderPart::TESS_CONTROL, "void main() {}");
	captureOutput();
	EXPECT_FALSE(tess.compile());
	EXPECT_EQ(tess.getHandle(), 0u);
	char log[64];
	tess.getLog(log, sizeof log);
	EXPECT_STREQ(log, "Error: program not created\n");
	// The size includes the closing zero, so 6 leaves room for 5 characters, and the result is the
	// number written.
	EXPECT_EQ(tess.getLog(log, 6), 5);
	EXPECT_STREQ(log, "Error");

	ShaderPart big(ShaderPart::VERTEX, vertexSource);
	// Defines added one at a time do not meet the limit on list length, but they all go into the
	// header. These come to 2090 characters with a separator each, already more than 2047. The
	// compile then gives up before it makes a GL shader.
	for(int i = 0; i < 200; ++i) big.addDefine(("NAME_" + std::to_string(i) + "=1").c_str());
	EXPECT_FALSE(big.compile());
	EXPECT_EQ(big.getHandle(), 0u);
	EXPECT_EQ(capturedOutput(), "Error: Shader header longer than 2047 bytes\n");
}

TEST_F(ShaderGL, LinksBindsOnceAndSetsUniforms) {
	ShaderPart vs(ShaderPart::VERTEX, vertexSource);
	ShaderPart fs(ShaderPart::FRAGMENT, "uniform vec4 tint; uniform int pick[2];\n"
	                                    "void main() { gl_FragColor = tint * float(pick[1]); }\n");
	Shader shader;
	EXPECT_FALSE(shader.needsCompile());
	shader.attach(&vs);
	shader.attach(&fs);
	EXPECT_TRUE(shader.needsCompile());
	ASSERT_TRUE(shader.compile());
	EXPECT_TRUE(shader.isCompiled());
	EXPECT_FALSE(shader.needsCompile());
	char log[64];
	EXPECT_EQ(shader.getErrors(log, sizeof log), 0);
	EXPECT_STREQ(log, "");

	// Static, because only a lambda without captures converts to the plain function pointer that
	// GL calls go through. The count is set to 0 separately so that a repeated run starts afresh.
	static int useCount;
	static PFNGLUSEPROGRAMPROC realUse;
	useCount = 0;
	realUse = base_glUseProgram;
	// Counts the calls and passes them on, so the real GL state still follows. Up to the restore
	// there are only EXPECT checks: an ASSERT would return early and leave this hook in place for
	// later tests.
	base_glUseProgram = [](GLuint program) { ++useCount; realUse(program); };
	shader.bind();
	shader.bind();
	EXPECT_EQ(useCount, 1);
	EXPECT_EQ(Shader::getCurrent(), &shader);
	Shader unlinked;
	// A shader without a program binds 0 and leaves the null shader as current, not itself. That
	// is why its second bind is not skipped, and why the linked shader has to call GL again
	// afterwards.
	unlinked.bind();
	unlinked.bind();
	EXPECT_EQ(useCount, 3); // program 0 every time
	EXPECT_EQ(Shader::getCurrent(), &Shader::getNullShader());
	shader.bind();
	EXPECT_EQ(useCount, 4);
	base_glUseProgram = realUse;
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ((unsigned)program, shader.getHandle());

	int tint = shader.getUniformLocation("tint");
	int pick = shader.getUniformLocation("pick");
	ASSERT_GE(tint, 0);
	ASSERT_GE(pick, 0);
	EXPECT_EQ(shader.getUniformLocation("missing"), -1);
	const float colour[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
	const int picks[2] = { 0, 1 };
	// The setters are static and take no shader: they write to the program in use, so the bind has
	// to come first.
	Shader::setUniformFloat(tint, 4, 1, colour);
	// Both elements have to arrive. The shader multiplies by pick[1], and with only the first one
	// sent it would stay 0 and the quad would be black.
	Shader::setUniformInt(pick, 1, 2, picks);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glBegin(GL_QUADS);
	glVertex2f(-1, -1); glVertex2f(1, -1); glVertex2f(1, 1); glVertex2f(-1, 1);
	glEnd();
	// Red is in the top byte and alpha in the lowest, so this is opaque green.
	EXPECT_EQ(readPixel(10, 10), 0x00ff00ffu);

	std::vector<Shader::UniformInfo> uniforms = shader.getUniforms();
	ASSERT_EQ(uniforms.size(), 2u);
	for(const Shader::UniformInfo& u : uniforms) {
		if(std::string(u.name) == "tint") EXPECT_EQ(u.type, (unsigned)GL_FLOAT_VEC4);
		else {
			// GL reports an array under the name of its first element. The shader reads pick[1],
			// so the size cannot be cut below 2.
			EXPECT_STREQ(u.name, "pick[0]");
			EXPECT_EQ(u.size, 2);
		}
	}

	// A changed part makes a linked shader compile again; binding an attribute relinks
	fs.addDefine("UNUSED");
	EXPECT_TRUE(shader.needsCompile());
	shader.bindAttribute("vertex", 0);
	EXPECT_FALSE(shader.isCompiled());
	EXPECT_TRUE(shader.compile());
	// Built-in attributes have no location that can be asked for, even though the shader uses this
	// one.
	EXPECT_EQ(shader.getAttributeLocation("gl_Vertex"), -1);
	glUseProgram(0);
}

TEST_F(ShaderGL, InternalShaderLinkFailurePrintsTheDriverLog) {
	captureOutput();
	// The helper is declared but never defined, so both parts compile and only the link fails. The
	// caller still gets a shader object, which it must delete.
	Shader* broken = Shader::createInternal(vertexSource, "void helper();\nvoid main() { helper(); gl_FragColor = vec4(1.0); }\n");
	std::string out = capturedOutput();
	ASSERT_NE(broken, nullptr);
	EXPECT_FALSE(broken->isCompiled());
	const char* head = "Error: Failed to compile internal shader:\n";
	ASSERT_EQ(out.compare(0, strlen(head), head), 0) << out;
	EXPECT_NE(out.find("helper"), std::string::npos) << out; // the driver's own words
	EXPECT_EQ(out.back(), '\n');
	char errors[1024];
	EXPECT_GT(broken->getErrors(errors, sizeof errors), 0);
	EXPECT_NE(std::string(errors).find("helper"), std::string::npos);
	// Binding a shader that failed to link selects program 0 and does not leave the previous one
	// in use.
	broken->bind();
	GLint program = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ(program, 0);
	delete broken;

	// A missing source gives no shader at all, unlike a source that fails.
	EXPECT_EQ(Shader::createInternal(nullptr, "x"), nullptr);
	captureOutput();
	Shader* good = Shader::createInternal(
		"attribute vec4 vertex; attribute vec4 colour; varying vec4 c;\nvoid main() { c = colour; gl_Position = vertex; }\n",
		"varying vec4 c;\nvoid main() { gl_FragColor = c; }\n");
	EXPECT_EQ(capturedOutput(), "");
	EXPECT_TRUE(good->isCompiled());
	// The sources name no locations, so 0 and 4 have to be given to these attribute names before
	// the link.
	EXPECT_EQ(good->getAttributeLocation("vertex"), 0);
	EXPECT_EQ(good->getAttributeLocation("colour"), 4);
	EXPECT_EQ(good->getParts().size(), 2u);
	delete good;
}

TEST_F(ShaderGL, CompileStopsAtAFailedPartAndCopiesOwnTheirParts) {
	ShaderPart vs(ShaderPart::VERTEX, vertexSource);
	ShaderPart bad(ShaderPart::FRAGMENT, "void main() { syntax error }\n");
	Shader* owner = new Shader(std::vector<ShaderPart*> { &vs, &bad });
	EXPECT_NE(owner->getParts()[0], &vs); // copies
	EXPECT_FALSE(owner->compile());
	EXPECT_EQ(owner->getHandle(), 0u); // stopped before making the program
	char log[512];
	// There is no program to ask, so the text comes from the part that failed.
	EXPECT_GT(owner->getLog(log, sizeof log), 0);
	EXPECT_NE(std::string(log).find("error"), std::string::npos) << log;
	// A failed compile also counts as done: the same broken source is not tried again until
	// something changes, such as the defines.
	EXPECT_FALSE(owner->needsCompile());
	owner->setDefines("FIX");
	EXPECT_TRUE(owner->needsCompile());
	delete owner; // frees its copies (the leak checker watches)

	// Only the whole number counts: a version string that starts with 1.20 gives 1.
	int version = Shader::getShadingLanguageVersion();
	int major = 0;
	sscanf((const char*)glGetString(GL_SHADING_LANGUAGE_VERSION), "%d", &major);
	EXPECT_EQ(version, major);
	EXPECT_GE(version, 1);
}

TEST_F(ShaderGL, ACopyOutlivesTheShaderThatOwnsItsParts) {
	ShaderPart vs(ShaderPart::VERTEX, vertexSource);
	ShaderPart fs(ShaderPart::FRAGMENT, "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n");
	ShaderPart shared(ShaderPart::FRAGMENT, "void unused() {}\n");
	Shader* owner = new Shader(std::vector<ShaderPart*> { &vs, &fs });
	ASSERT_TRUE(owner->compile());
	// Attached after the link and never compiled. The program already made stays valid, so the
	// copy still counts as compiled and can draw.
	owner->attach(&shared);	// not owned: copies share it
	Shader copy(*owner);
	ASSERT_EQ(copy.getParts().size(), 3u);
	EXPECT_NE(copy.getParts()[0], owner->getParts()[0]);
	EXPECT_EQ(copy.getParts()[2], &shared);
	delete owner;
	// The owner and its parts are gone by now, so the copy must hold the source text and the GL
	// shaders itself.
	EXPECT_STREQ(copy.getParts()[1]->getSource(), fs.getSource());
	EXPECT_TRUE(copy.getParts()[0]->isCompiled());
	EXPECT_NE(copy.getParts()[0]->getHandle(), 0u);
	EXPECT_TRUE(copy.isCompiled());
	copy.bind();
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	drawFullScreenQuad();
	EXPECT_EQ(readPixel(10, 10), 0x0000ffffu);
	Shader::getNullShader().bind();
}

// Shader and program objects go with their last holder: a shader with the parts it owns, a part on its
// own or when assigned, a program replaced by a move; copies share them until the last one goes
TEST_F(ShaderGL, GLObjectsGoWithTheirLastHolder) {
	const char* red = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
	const char* green = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
	ShaderPart vs(ShaderPart::VERTEX, vertexSource);
	ShaderPart fs(ShaderPart::FRAGMENT, red);
	Shader* owner = new Shader(std::vector<ShaderPart*> { &vs, &fs });
	ASSERT_TRUE(owner->compile());
	// Taken as plain numbers, since the owner is deleted before they are checked. The shaders
	// belong to the owner's copies: vs and fs are never compiled themselves.
	const unsigned program = owner->getHandle(), vertex = owner->getParts()[0]->getHandle(), fragment = owner->getParts()[1]->getHandle();
	Shader* copy = new Shader(*owner);
	delete owner;
	EXPECT_TRUE(glIsProgram(program));
	EXPECT_TRUE(isShader(vertex));
	EXPECT_EQ(copy->getHandle(), program);
	delete copy;
	// GL keeps a deleted shader for as long as a program has it attached, so the shaders cannot
	// disappear before a program that still holds them.
	EXPECT_FALSE(glIsProgram(program));
	EXPECT_FALSE(isShader(vertex));
	EXPECT_FALSE(isShader(fragment));

	// A part assigned another's source lets its shader go; one replaced by another of its stage keeps
	// it for the next compile, and by one of another stage lets it go
	ShaderPart part(ShaderPart::FRAGMENT, red);
	ASSERT_TRUE(part.compile());
	unsigned handle = part.getHandle();
	part = ShaderPart(ShaderPart::FRAGMENT, green);
	EXPECT_EQ(part.getHandle(), 0u);
	EXPECT_FALSE(isShader(handle));
	ASSERT_TRUE(part.compile());
	handle = part.getHandle();
	part.replace(ShaderPart(ShaderPart::FRAGMENT, red));
	EXPECT_EQ(part.getHandle(), handle);
	EXPECT_TRUE(isShader(handle));
	// The stage of a GL shader is fixed when it is created, so the fragment shader cannot be
	// compiled again as a vertex shader.
	part.replace(ShaderPart(ShaderPart::VERTEX, vertexSource));
	EXPECT_EQ(part.getHandle(), 0u);
	EXPECT_FALSE(isShader(handle));
	ShaderPart moved(std::move(part));
	EXPECT_EQ(part.getHandle(), 0u);

	// A bound shader that takes over another's program lets its own go and binds the new one
	Shader first(std::vector<ShaderPart*> { &vs, &fs });
	ASSERT_TRUE(first.compile());
	first.bind();
	const unsigned old = first.getHandle();
	ShaderPart greenPart(ShaderPart::FRAGMENT, green);
	Shader second(std::vector<ShaderPart*> { &vs, &greenPart });
	ASSERT_TRUE(second.compile());
	first = std::move(second);
	EXPECT_EQ(second.getHandle(), 0u);
	// A second bind of the same shader is normally skipped. After the move it must reach GL, or
	// the old program would stay in use.
	first.bind();
	GLint current = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	EXPECT_EQ((unsigned)current, first.getHandle());
	Shader::getNullShader().bind();
	// GL only marks a program for deletion while it is in use, so the old name is checked after
	// another bind.
	EXPECT_FALSE(glIsProgram(old));
	first.bind();
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	drawFullScreenQuad();
	EXPECT_EQ(readPixel(10, 10), 0x00ff00ffu);
	Shader::getNullShader().bind();
}

// A context that went took its objects with it, and the next one gives their names to new objects:
// a shader of the old context must not delete what carries its program's name in the new one
TEST_F(ShaderGL, AnEarlierContextsNamesAreLeftAlone) {
	ShaderPart vs(ShaderPart::VERTEX, vertexSource);
	ShaderPart fs(ShaderPart::FRAGMENT, "void main() { gl_FragColor = vec4(1.0); }\n");
	Shader* stale = new Shader(std::vector<ShaderPart*> { &vs, &fs });
	ASSERT_TRUE(stale->compile());
	const unsigned name = stale->getHandle();
	delete game;
	base::Game::cleanup();
	// Goes into the fixture's own pointer, so that the teardown does not meet the deleted game.
	// The GL error check then runs in this second context.
	game = new base::Game(new base::SDLWindow(WIDTH, HEIGHT, false, 32, 24, 0));
	ASSERT_TRUE(base::Game::getWindow()->isCreated());
	// Makes programs until one gets the old name, at most 64. Without such a match the deletion
	// below would prove nothing.
	std::vector<unsigned> made;
	while(made.size() < 64 && (made.empty() || made.back() != name)) made.push_back(glCreateProgram());
	ASSERT_EQ(made.back(), name) << "the new context gave the old program's name to none of its first programs";
	delete stale;
	EXPECT_TRUE(glIsProgram(name));
	for(unsigned program : made) glDeleteProgram(program);
}
