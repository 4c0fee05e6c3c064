/*
 * Tracks what rendering has set up: camera, target, viewport, scheme and pass. A material is
 * reduced to one pass by scheme, and bindPass then binds it or just refreshes its variables from
 * the shared source. The remembered values let repeated requests skip GL work, and reset puts the
 * defaults back.
 */
#include <base/renderstate.h>
#include <base/autovariablesource.h>
#include <base/framebuffer.h>
#include <base/hardwarebuffer.h>
#include <base/material.h>
#include <base/shader.h>
#include <base/opengl.h>

using namespace base;

namespace {
const BlendState& defaultBlend() {
	static BlendState blend;
	static bool made = false;
	if(!made) {
		blend.set(BlendState::ALPHA);
		made = true;
	}
	return blend;
}
}

RenderState::RenderState()
	: m_source(new AutoVariableSource), m_camera(nullptr), m_pass(nullptr), m_override(nullptr), m_scheme(0),
	  m_viewport { 0, 0, 0, 0 } {}

RenderState::~RenderState() { delete m_source; }

void RenderState::setCamera(const Camera* camera) {
	m_camera = camera;
	// With a null camera the source keeps the last one it was given.
	if(camera) m_source->setCamera(camera);
}

void RenderState::setTarget(FrameBuffer* target) {
	if(!target) target = FrameBuffer::getScreen();
	if(target != FrameBuffer::getCurrent()) target->bind();
	m_viewport[0] = m_viewport[1] = 0;
	m_viewport[2] = target->getWidth();
	m_viewport[3] = target->getHeight();
}

void RenderState::setTarget(FrameBuffer* target, const int* viewport) {
	if(!target) target = FrameBuffer::getScreen();
	bool same = true;
	for(int i = 0; i < 4; ++i) same = same && viewport[i] == m_viewport[i];
	// The same target with another rectangle is bound again, since the rectangle is passed through
	// bind.
	if(target != FrameBuffer::getCurrent() || !same) target->bind(viewport[0], viewport[1], viewport[2], viewport[3]);
	for(int i = 0; i < 4; ++i) m_viewport[i] = viewport[i];
}

void RenderState::setScheme(const char* name) { m_scheme = Material::getSchemeId(name); }

void RenderState::bindMaterial(Material* material) {
	if(m_override) material = m_override;
	if(!material) {
		bindPass(nullptr);
		return;
	}
	// The first pass serves as fallback when none has the current scheme; otherwise the first
	// match wins.
	Pass* chosen = material->getPass(0);
	for(int i = 0; i < material->getPassCount(); ++i) {
		if(material->getPass(i)->getScheme() == m_scheme) {
			chosen = material->getPass(i);
			break;
		}
	}
	bindPass(chosen);
}

void RenderState::bindPass(Pass* pass) {
	if(!pass) Shader::getNullShader().bind();
	else if(pass == m_pass) pass->updateVariables(m_source, true);
	else pass->bind(m_source);
	m_pass = pass;
}

void RenderState::reset() {
	m_scheme = 0;
	bindMaterial(nullptr);
	glDepthMask(GL_TRUE);
	defaultBlend().apply();
	static const DrawState defaultDraw;
	defaultDraw.apply();
	unbindBuffers();
	FrameBuffer::getScreen()->bind();
}

void RenderState::unbindBuffers() {
	// Buffers without GL objects bind name 0
	static IndexBuffer noIndices(IndexBuffer::I16);
	static VertexBuffer noVertices(HardwareBuffer::STATIC_DRAW);
	// The index buffer binding belongs to the vertex array object, so that is unbound first;
	// otherwise binding 0 would take the index buffer away from it.
	glBindVertexArray(0);
	noIndices.bind();
	noVertices.bind();
}

// glClear obeys the depth mask, so depth is cleared only while depth writes are on.
void RenderState::clearTarget() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
