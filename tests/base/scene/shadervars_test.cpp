/*
 * Tests a set of named shader values from storage to drawn pixels. The first tests need no GL:
 * they check that arrays keep their full length, that a variable can change shape and keep its
 * slot, and that merging copies every type. The upload tests first look up a location for each
 * slot, then send the values, and read back a pixel whose colour depends on all of them. Automatic
 * variables hold only a key and get their value from a source at upload.
 */
#include "printed.h"
#include "glfixture.h"
#include <base/shadervars.h>
#include <base/shader.h>
#include <base/autovariablesource.h>
#include <gtest/gtest.h>
#include <vector>

TEST(ShaderVars, LongArraysKeepTheirWholeCount) {
	// The counts lie around the limits of 16-bit numbers: 32768 would turn negative in a signed
	// one, 65536 would become 0 and 70000 would become 4464.
	struct Case { int components, count; } cases[] = { { 1, 32767 }, { 1, 32768 }, { 4, 40000 }, { 2, 65536 }, { 1, 70000 } };
	for(const Case& c : cases) {
		SCOPED_TRACE(c.count);
		std::vector<float> values((size_t)c.components * c.count);
		// Each value is its own index, which a float holds exactly at these sizes, so a wrong last
		// element shows where a copy stopped short.
		for(size_t i = 0; i < values.size(); ++i) values[i] = (float)i;
		std::vector<int> ints(values.begin(), values.end());
		base::ShaderVars vars;
		vars.setFloat("f", c.components, c.count, values.data());
		vars.setInt("i", c.components, c.count, ints.data());
		EXPECT_EQ(vars.getSize("f"), c.components * c.count);
		EXPECT_EQ(vars.getVariable("i")->count, c.count);
		EXPECT_EQ(vars.getFloat("f")[values.size() - 1], values.back());
		EXPECT_EQ(vars.getInt("i")[ints.size() - 1], ints.back());
		base::ShaderVars copy;
		copy.merge(vars);
		EXPECT_EQ(copy.getFloat("f")[values.size() - 1], values.back());
	}
}

TEST(ShaderVars, ShapesAndSlots) {
	base::ShaderVars vars;
	float twelve[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
	vars.setFloat("a", 3, 4, twelve);
	EXPECT_EQ(vars.getSize("a"), 12);
	EXPECT_EQ(vars.getFloat("a")[11], 12);
	const float* array = vars.getFloat("a");
	twelve[0] = 42;
	vars.setFloat("a", 3, 4, twelve); // same shape: same array, new contents
	EXPECT_EQ(vars.getFloat("a"), array);
	EXPECT_EQ(vars.getFloat("a")[0], 42);
	vars.setFloat("a", 0.5f);         // single value goes inline
	EXPECT_EQ(vars.getSize("a"), 1);
	EXPECT_EQ(*vars.getFloat("a"), 0.5f);
	EXPECT_EQ(vars.getVariable("a")->slot, 0);

	vars.setInt("b", 7);
	vars.setVec3("c", 1, 2, 3);
	EXPECT_TRUE(vars.remove("b"));
	EXPECT_FALSE(vars.remove("b"));
	vars.setSampler("d", 2);
	EXPECT_EQ(vars.getVariable("d")->slot, 3); // slots are never reused
	// Slots 0 to 3 were given to a, b, c and d. Removing b leaves its slot empty, so an array of
	// locations has to be sized by the slots, not by the three variables left.
	EXPECT_EQ(vars.getSlotCount(), 4);
	EXPECT_EQ(vars.getCount(), 3);
}

TEST(ShaderVars, TypeMasksAndMerge) {
	base::ShaderVars vars;
	Matrix m;
	m.setTranslation(vec3(1, 2, 3));
	vars.setMatrix("world", m);
	vars.setInt("count", 3);
	vars.setSampler("diffuse", 1);
	vars.setAuto("mvp", base::AUTO_MODELVIEWPROJECTION_MATRIX);
	ASSERT_NE(vars.getFloat("world"), nullptr);
	// The translation sits in elements 12 to 14, so 13 is y. A matrix can be read as floats, while
	// integers and samplers stay apart.
	EXPECT_EQ(vars.getFloat("world")[13], 2);
	EXPECT_EQ(vars.getSampler("count"), nullptr);
	EXPECT_EQ(vars.getInt("diffuse"), nullptr);
	// An automatic variable has no data of its own, only the key in value.i.
	EXPECT_EQ(vars.getSize("mvp"), 0);
	EXPECT_EQ(vars.getSize("nothing"), 0);
	EXPECT_EQ(vars.getData("nothing", 0xff), nullptr);

	base::ShaderVars other;
	other.setFloat("world", 1); // reshaped by the merge
	// Counts every variable taken over, including the one that was already there.
	EXPECT_EQ(other.merge(vars), 4);
	EXPECT_EQ(other.getVariable("world")->type, base::ShaderVars::MATRIX);
	EXPECT_EQ(other.getFloat("world")[14], 3);
	ASSERT_NE(other.getSampler("diffuse"), nullptr);
	EXPECT_EQ(*other.getSampler("diffuse"), 1);
	EXPECT_EQ(other.getVariable("mvp")->value.i, base::AUTO_MODELVIEWPROJECTION_MATRIX);
}

namespace {

const char* vertexSource =
	"#version 120\n"
	"attribute vec4 vertex;\n"
	"void main() { gl_Position = vertex; }\n";
// Every uniform is used, so each one has a location, and each affects the colour: an integer 255
// adds 1.0, and the matrix and scale multiply the sum.
const char* fragmentSource =
	"#version 130\n"
	"uniform vec4 colour;\n"
	"uniform ivec3 bytes;\n"
	"uniform mat4 transform;\n"
	"uniform float scale;\n"
	"void main() { gl_FragColor = (colour + vec4(vec3(bytes) / 255.0, 0.0)) * transform[0][0] * scale; }\n";

class ShaderVarsUpload : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		shader = base::Shader::createInternal(vertexSource, fragmentSource);
		ASSERT_NE(shader, nullptr);
		ASSERT_TRUE(shader->isCompiled() || shader->compile());
		glDisable(GL_CULL_FACE);
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_BLEND);
	}
	void TearDown() override {
		// The shader goes first, while its context is still there. If the setup failed early the
		// pointer is still null, which delete accepts.
		delete shader;
		GLTest::TearDown();
	}
	void drawQuad() {
		// Clearing to 0 keeps the colour of an earlier draw from passing for a new one.
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		drawFullScreenQuad();
	}
	base::Shader* shader = nullptr;
};

}

TEST_F(ShaderVarsUpload, UploadsEveryTypeAndSkipsMissing) {
	base::ShaderVars vars;
	vars.setVec4("colour", 0, 0.5f, 0, 1);
	int bytes[3] = { 255, 0, 0 };
	vars.setInt("bytes", 3, 1, bytes);
	Matrix identity;
	vars.setMatrix("transform", identity);
	vars.setFloat("scale", 1);
	vars.setFloat("absent", 1);
	int locations[8];
	captureOutput();
	// Five slots but four locations: the shader has no "absent", which is reported and then
	// skipped by the upload.
	EXPECT_EQ(vars.findLocations(shader, locations, vars.getSlotCount(), true), 4);
	EXPECT_EQ(capturedOutput(), "Missing shader variable absent\n");
	EXPECT_EQ(vars.upload(shader, locations, vars.getSlotCount(), nullptr, false), 4);
	drawQuad();
	unsigned p = readPixel(10, 10); // (0, 0.5, 0, 1) + (1, 0, 0) from the ints
	EXPECT_EQ(p >> 24, 255u);
	// Half of 255 is 127.5, which may be rounded either way.
	EXPECT_NEAR((int)(p >> 16 & 255), 128, 1);
	EXPECT_EQ(p & 0xffff, 0x00ffu);

	// A variable added after the locations were found needs a recompile
	vars.setFloat("late", 1);
	captureOutput();
	// There are six slots now, but the array still has room for five.
	vars.findLocations(shader, locations, 5, false);
	EXPECT_EQ(capturedOutput(), "Material needs recompiling\n");
	EXPECT_EQ(vars.upload(nullptr, locations, 5, nullptr, false), 0);
}

TEST_F(ShaderVarsUpload, AutomaticVariablesComeFromTheSource) {
	base::ShaderVars vars;
	vars.setAuto("colour", base::AUTO_CUSTOM);
	vars.setFloat("scale", 0.5f);
	vars.setAuto("transform", base::AUTO_MODEL_MATRIX);
	int zero[3] = { 0, 0, 0 };
	vars.setInt("bytes", 3, 1, zero);
	int locations[4];
	ASSERT_EQ(vars.findLocations(shader, locations, 4, false), 4);
	base::AutoVariableSource source;
	float custom[4] = { 1, 1, 0, 1 };
	source.setCustom(custom);
	Matrix model;
	// Makes transform[0][0] 2, which the scale of 0.5 cancels out.
	model.scale(2);
	source.setModelMatrix(model);
	EXPECT_EQ(vars.upload(shader, locations, 4, &source, false), 4);
	drawQuad();
	EXPECT_EQ(readPixel(5, 5), 0xffff00ffu); // (1, 1, 0, 1) x 2 x 0.5

	// Automatic only: the others are counted but keep their values
	vars.setFloat("scale", 0.25f);
	float dim[4] = { 0, 0, 1, 1 };
	source.setCustom(dim);
	// The scale in GL is still 0.5, so blue is 1 x 2 x 0.5 = 1. If 0.25 had been sent too, it
	// would be only half as bright.
	EXPECT_EQ(vars.upload(shader, locations, 4, &source, true), 4);
	drawQuad();
	EXPECT_EQ(readPixel(5, 5), 0x0000ffffu);
	// Without a source, automatic variables are counted and not sent
	EXPECT_EQ(vars.upload(shader, locations, 4, nullptr, false), 4);
}
