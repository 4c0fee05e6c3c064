/*
 * Checks how materials find passes by scheme, how passes resolve textures through named samplers,
 * and how blend and draw states compare and reach OpenGL. The plain tests need no GL context;
 * those on the GL fixture apply states, compile a pass and draw with it. A pass looks variables up
 * in its own set and in shared sets added to it, and the order of those sets decides which one
 * wins. Scheme ids are kept for the whole process.
 */
#include "printed.h"
#include "glfixture.h"
#include <base/material.h>
#include <base/matrix.h>
#include <base/shader.h>
#include <gtest/gtest.h>
#include <string>

TEST(Material, SchemesAndPassLookup) {
	// Ids count from 1 in the order names are first seen in the process, so the names are this test's
	// own: other tests register schemes such as "shadow" first when all run in one process
	const char* const REFLECTION = "lookup reflection";
	const char* const SHADOW = "lookup shadow";
	uint64_t first = base::Material::registerScheme(REFLECTION);
	uint64_t second = base::Material::registerScheme(SHADOW);
	EXPECT_GT(first, 0u);
	// Ids are handed out one after another, and registering a known name returns the id it already
	// has.
	EXPECT_EQ(second, first + 1);
	EXPECT_EQ(base::Material::registerScheme(REFLECTION), first);
	// Empty and null names both stand for the default scheme, id 0.
	EXPECT_EQ(base::Material::getSchemeId(""), 0u);
	EXPECT_EQ(base::Material::getSchemeId(nullptr), 0u);

	base::Material m;
	base::Pass* normal = m.addPass();
	base::Pass* reflection = m.addPass(REFLECTION);
	base::Pass* shadow = m.addPass(SHADOW);
	EXPECT_EQ(m.findPass(first), reflection);
	EXPECT_EQ(m.findPass(SHADOW), shadow);
	// The cast picks the overload: a plain 0 converts equally well to an integer and to a null
	// name pointer.
	EXPECT_EQ(m.findPass((uint64_t)0), normal);
	// An unknown scheme gives null and does not fall back to the default pass.
	EXPECT_EQ(m.findPass("never seen"), nullptr);
	EXPECT_STREQ(normal->getSchemeName(), "");
	EXPECT_STREQ(shadow->getSchemeName(), SHADOW);
	// Three passes use indices 0 to 2, so 3 is one past the end.
	EXPECT_EQ(m.getPass(3), nullptr);
	m.removePass(reflection);
	EXPECT_EQ(m.getPassCount(), 2);
	EXPECT_EQ(m.findPass(first), nullptr);
}

TEST(Material, TextureSlotsBySamplerName) {
	base::Material m;
	base::Pass* p = m.addPass();
	const base::Texture* a = (const base::Texture*)0x10; // only compared, never used
	const base::Texture* b = (const base::Texture*)0x20;
	EXPECT_EQ(p->getTextureSlot("diffuse"), 0); // the slot count
	p->setTexture("diffuse", a);
	p->setTexture("diffuse", b); // reuses its slot
	EXPECT_EQ(p->getTextureCount(), 1);
	EXPECT_EQ(p->getTexture("diffuse"), b);
	// Both names now point to slot 0, so storing a there changes what "diffuse" returns as well.
	p->setTexture(0, "detail", a); // a second name shares slot 0
	EXPECT_EQ(p->getTexture("diffuse"), a);
	p->setTexture("diffuse", b); // shared slot: a new one at the end
	// Writing to the shared slot would have changed "detail" too. So "diffuse" moves to slot 1
	// with b, and "detail" keeps a in slot 0.
	EXPECT_EQ(p->getTextureCount(), 2);
	EXPECT_EQ(p->getTextureSlot("diffuse"), 1);
	EXPECT_EQ(p->getTexture("detail"), a);
	EXPECT_EQ(p->getTexture("diffuse"), b);

	// Shared sets: the newest wins for the slot, the oldest for the texture
	base::ShaderVars older, newer;
	older.setSampler("shared", 0);
	newer.setSampler("shared", 1);
	p->addSharedVariables(&older);
	p->addSharedVariables(&newer);
	// Adding a set twice returns its existing entry. That is index 1, as the list holds one entry
	// before any shared set is added.
	EXPECT_EQ(&p->addSharedVariables(&older), &p->getSharedVariables()[1]);
	EXPECT_EQ(p->getTextureSlot("shared"), 1);
	// The slot lookup took the newer set's 1, but the texture lookup takes the older set's 0,
	// which holds a.
	EXPECT_EQ(p->getTexture("shared"), a);
	p->removeSharedVariables(&newer);
	EXPECT_FALSE(p->hasSharedVariables(&newer));
	// With the newer set gone, the slot falls back to the older one's 0.
	EXPECT_EQ(p->getTextureSlot("shared"), 0);

	m.setTexture("detail", b);      // only passes that name it
	base::Pass* other = m.addPass("other");
	m.setTexture("detail", a);
	// The new pass has no sampler called "detail", so setting it on the material creates no slot
	// there.
	EXPECT_EQ(other->getTextureCount(), 0);
}

TEST(Material, CloneKeepsVariablesAndSharedSets) {
	base::Material m;
	base::Pass* p = m.addPass("clone scheme");
	Matrix t;
	t.setTranslation(vec3(7, 8, 9));
	p->getVariables().setMatrix("world", t);
	p->getVariables().setSampler("diffuse", 3);
	base::ShaderVars shared;
	p->addSharedVariables(&shared);
	p->blend.set(base::BlendState::ADD);
	p->state.wireframe = true;
	base::Material* copy = m.clone();
	base::Pass* c = copy->getPass(0);
	EXPECT_EQ(c->getScheme(), p->getScheme());
	EXPECT_EQ(c->getMaterial(), copy);
	EXPECT_EQ(c->getVariables().getVariable("world")->type, base::ShaderVars::MATRIX);
	// The translation sits in elements 12 to 14 of the matrix, so element 12 is its x, 7.
	EXPECT_EQ(c->getVariables().getFloat("world")[12], 7);
	EXPECT_EQ(*c->getVariables().getSampler("diffuse"), 3);
	// The clone refers to the same shared set by address, so a later change to that set reaches
	// both materials.
	EXPECT_TRUE(c->hasSharedVariables(&shared));
	// One entry is there from the start and the other is the shared set.
	EXPECT_EQ(c->getSharedVariables().size(), 2u);
	EXPECT_TRUE(c->blend == p->blend);
	EXPECT_TRUE(c->state == p->state);
	// A pass can be copied within its material under another scheme; the empty name puts the copy
	// in the default one.
	base::Pass* added = m.addPass(p, "");
	EXPECT_EQ(added->getScheme(), 0u);
	delete copy;
}

TEST(Material, StateEquality) {
	base::BlendState a, b;
	a.set(base::BlendState::ALPHA);
	b.set(base::BlendState::ALPHA);
	EXPECT_TRUE(a == b);
	b.set(base::BlendState::ADD);
	EXPECT_FALSE(a == b);
	a.set(base::BlendState::NONE);
	b.set(base::BlendState::NONE);
	// b also still differs from a in its history, as it was set to ADD before NONE.
	b.source = 5; // disabled states are equal whatever their factors
	EXPECT_TRUE(a == b);
	// Equal colour and alpha modes draw like the one-mode form
	base::BlendState two, one;
	two.set(base::BlendState::ADD, base::BlendState::ADD);
	one.set(base::BlendState::ADD);
	EXPECT_TRUE(two == one);
	two.set(base::BlendState::NONE, base::BlendState::NONE);
	EXPECT_FALSE(two.enabled);
	two.set(base::BlendState::ALPHA, base::BlendState::ADD);
	// Different modes for colour and alpha need separate factors; the alpha source, GL_ONE, comes
	// from ADD.
	EXPECT_TRUE(two.separate);
	EXPECT_EQ(two.sourceAlpha, (unsigned)GL_ONE);

	base::DrawState d, e;
	EXPECT_TRUE(d == e);
	e.polygonOffset = 1;
	EXPECT_FALSE(d == e);
}

using MaterialGL = GLTest;

TEST_F(MaterialGL, StatesReachOpenGL) {
	base::BlendState blend;
	// Multiplying uses the destination colour as source factor and zero as destination factor, so
	// the result is source times destination.
	blend.set(base::BlendState::MULTIPLY);
	blend.apply();
	GLint src = 0, dst = 0;
	glGetIntegerv(GL_BLEND_SRC_RGB, &src);
	glGetIntegerv(GL_BLEND_DST_RGB, &dst);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(src, GL_DST_COLOR);
	EXPECT_EQ(dst, GL_ZERO);
	blend.set(base::BlendState::NONE);
	blend.apply();
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	glGetIntegerv(GL_BLEND_SRC_RGB, &src);
	EXPECT_EQ(src, GL_DST_COLOR); // mode 0 only disables

	// Several fields are moved away from their defaults at once, so that the defaults applied at
	// the end have something to undo.
	base::DrawState state;
	state.depthFunction = base::DrawState::DEPTH_OFF;
	state.depthWrite = false;
	state.cullMode = base::DrawState::CULL_FRONT;
	state.colourMask = base::DrawState::MASK_RED | base::DrawState::MASK_ALPHA;
	state.polygonOffset = 0.5f;
	state.wireframe = true;
	state.apply();
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	GLboolean mask[4];
	// This query writes a single value, so just mask[0] is meaningful here; the colour mask below
	// fills all four.
	glGetBooleanv(GL_DEPTH_WRITEMASK, mask);
	EXPECT_FALSE(mask[0]);
	glGetBooleanv(GL_COLOR_WRITEMASK, mask);
	EXPECT_TRUE(mask[0] && !mask[1] && !mask[2] && mask[3]);
	GLint face = 0;
	glGetIntegerv(GL_CULL_FACE_MODE, &face);
	EXPECT_EQ(face, GL_FRONT);
	// The offset is enabled for the polygon mode in use: in wireframe that is lines, not fill.
	EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
	EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
	GLfloat factor = 0, units = 0;
	glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
	glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
	EXPECT_FLOAT_EQ(factor, 0.5f);
	// polygonOffset sets the factor, while the units are 1 here.
	EXPECT_FLOAT_EQ(units, 1.f);
	// The query can return a front and a back mode, so there is room for two values.
	GLint modes[2];
	glGetIntegerv(GL_POLYGON_MODE, modes);
	EXPECT_EQ(modes[0], GL_LINE);
	base::DrawState defaults;
	// Applying a default state must actively switch off what the last one enabled, since GL keeps
	// its state between calls.
	defaults.apply();
	EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
	GLint func = 0;
	glGetIntegerv(GL_DEPTH_FUNC, &func);
	EXPECT_EQ(func, GL_LEQUAL);
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
}

TEST_F(MaterialGL, CompileCountsWhatIsReallyMissing) {
	base::Shader* shader = base::Shader::createInternal(
		"#version 120\nattribute vec4 vertex;\nvoid main() { gl_Position = vertex; }\n",
		"#version 120\nuniform vec4 colour;\nvoid main() { gl_FragColor = colour; }\n");
	ASSERT_NE(shader, nullptr);
	base::Material m;
	base::Pass* p = m.addPass();
	// Without a shader there is nothing to match variables against, so this counts as success.
	EXPECT_EQ(p->compile(), base::Pass::OK); // no shader
	p->setShader(shader);
	// The shader declares "colour" but not "gone", so exactly one name must be reported.
	p->getVariables().setFloat("gone", 1);
	p->getVariables().setVec4("colour", 0, 1, 0, 1);
	captureOutput();
	EXPECT_EQ(p->compile(), base::Pass::MISSING_VARIABLES);
	EXPECT_EQ(capturedOutput(), "Missing shader variable gone\n");
	// A removed variable leaves its slot behind but nothing is missing
	p->getVariables().remove("gone");
	EXPECT_EQ(p->compile(), base::Pass::OK);
	EXPECT_TRUE(p->isCompiled());

	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // the pass turns the depth test on
	// Binding alone must bring in the shader and the pass's green, since the quad drawn next takes
	// its colour from the uniform.
	p->bind();
	EXPECT_EQ(base::Shader::getCurrent(), shader);
	drawFullScreenQuad();
	EXPECT_EQ(readPixel(3, 3), 0x00ff00ffu);
	delete shader;
}
