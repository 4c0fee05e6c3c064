/*
 * Implements steps that a compositor runs: drawing a range of a render queue, clearing a target,
 * and drawing a material over a quad. A quad pass given its material by name needs resolve before
 * execute, since that is where the name is turned into a material. Once it sets textures it works
 * on its own clone, so a shared material stays as it was. Target, viewport, scheme and camera go
 * through the state of the render queue, which the passes share.
 */
#include <base/compositorpass.h>
#include <base/compositortextureregistry.h>
#include <base/colour.h>
#include <base/framebuffer.h>
#include <base/material.h>
#include <base/opengl.h>
#include <base/renderqueue.h>
#include <base/scene.h>
#include <base/shader.h>

namespace base {

// ---- Scene pass ------------------------------------------------------------------------------

CompositorPassScene::CompositorPassScene(uint8_t queue, const char* scheme) : CompositorPassScene(queue, queue, scheme) {}

CompositorPassScene::CompositorPassScene(uint8_t first, uint8_t last, const char* scheme)
    : m_first(first), m_last(last), m_scheme(Material::getSchemeId(scheme)) {}

CompositorPassScene::CompositorPassScene(uint8_t first, uint8_t last, const char* material, const char* scheme)
    : m_first(first), m_last(last), m_materialName(material), m_scheme(Material::getSchemeId(scheme)) {}

CompositorPassScene::CompositorPassScene(uint8_t first, uint8_t last, Material* material, const char* scheme)
    : m_first(first), m_last(last), m_scheme(Material::getSchemeId(scheme)), m_material(material) {}

void CompositorPassScene::resolve(CompositorResolver* resolver) {
	if(!m_materialName.empty() && !m_material && resolver) m_material = resolver->getMaterial(m_materialName);
}

void CompositorPassScene::execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera* camera, Scene* scene) {
	if(!queue) return;
	RenderState& state = queue->getState();
	state.setTarget(target, viewport);
	state.setScheme(m_scheme);
	state.setCamera(camera);
	// With a scene the queue is emptied and filled afresh for this camera and range. Without one,
	// whatever the caller already put in the queue is drawn.
	if(scene) {
		queue->clear();
		scene->fillRenderQueue(queue, camera, m_first, m_last);
	}
	queue->render(m_first, m_last);
}

// ---- Clear pass ------------------------------------------------------------------------------

unsigned CompositorPassClear::maskOf(int flags) {
	return (flags & COLOUR ? GL_COLOR_BUFFER_BIT : 0) | (flags & DEPTH ? GL_DEPTH_BUFFER_BIT : 0) |
	       (flags & STENCIL ? GL_STENCIL_BUFFER_BIT : 0);
}

CompositorPassClear::CompositorPassClear(int flags, uint32_t colour, float depth) : m_depth(depth), m_mask(maskOf(flags)) {
	// The colour is packed with alpha in the top byte, then red, green and blue. Written without a
	// top byte it has alpha 0: 0x000020 gives blue 32 / 255, about 0.125, and zero for the rest.
	m_colour[0] = ((colour >> 16) & 0xff) / 255.0f;
	m_colour[1] = ((colour >> 8) & 0xff) / 255.0f;
	m_colour[2] = (colour & 0xff) / 255.0f;
	m_colour[3] = (colour >> 24) / 255.0f;
}

CompositorPassClear::CompositorPassClear(int flags, const Colour* colour, float depth) : m_depth(depth), m_mask(maskOf(flags)) {
	m_colour[0] = colour ? colour->r : 0;
	m_colour[1] = colour ? colour->g : 0;
	m_colour[2] = colour ? colour->b : 0;
	m_colour[3] = colour ? colour->a : 0;
}

void CompositorPassClear::execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera*, Scene*) {
	if(queue) queue->getState().setTarget(target, viewport);
	else if(target) target->bind(viewport[0], viewport[1], viewport[2], viewport[3]);
	FrameBuffer* bound = target ? target : FrameBuffer::getScreen();
	// glClear ignores the viewport, so a pass that covers just part of the target needs the
	// scissor box to spare the rest. On an 800 by 600 target, a viewport of 0, 0, 800, 600 needs
	// none, while 0, 0, 400, 600 does.
	bool scissor = viewport[0] || viewport[1] || viewport[2] != bound->getWidth() || viewport[3] != bound->getHeight();
	if(scissor) {
		glEnable(GL_SCISSOR_TEST);
		glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
	}
	// Write masks gate glClear: open the ones this pass clears, then put back what the bound pass set
	GLboolean colourMask[4], depthMask;
	GLint stencilMask;
	glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
	glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
	if(m_mask & GL_COLOR_BUFFER_BIT) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	if(m_mask & GL_DEPTH_BUFFER_BIT) glDepthMask(GL_TRUE);
	if(m_mask & GL_STENCIL_BUFFER_BIT) glStencilMask(~0u);
	glClearColor(m_colour[0], m_colour[1], m_colour[2], m_colour[3]);
	glClearDepth(m_depth);
	glClear(m_mask);
	glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
	glDepthMask(depthMask);
	glStencilMask(stencilMask);
	// Left on, the scissor box would also cut off what later passes draw.
	if(scissor) glDisable(GL_SCISSOR_TEST);
}

// ---- Quad pass -------------------------------------------------------------------------------

CompositorPassQuad::CompositorPassQuad(const char* material, const char* scheme)
    : m_materialName(material), m_scheme(Material::getSchemeId(scheme)) {}

CompositorPassQuad::CompositorPassQuad(Material* material, const char* scheme)
    : m_scheme(Material::getSchemeId(scheme)), m_material(material) {}

CompositorPassQuad::~CompositorPassQuad() {
	if(m_ownsMaterial) delete m_material;
}

void CompositorPassQuad::setMaterial(Material* material, const char* scheme, bool owns) {
	// An owned material is deleted when another replaces it. Being handed the same one again must
	// not delete it, as it stays in use.
	if(m_ownsMaterial && m_material != material) delete m_material;
	m_material = material;
	m_scheme = Material::getSchemeId(scheme);
	m_ownsMaterial = owns;
}

Pass* CompositorPassQuad::getPass() const {
	if(!m_material) return nullptr;
	Pass* pass = m_material->findPass(m_scheme);
	// A material without a pass for this scheme falls back to its first pass.
	return pass ? pass : m_material->getPass(0);
}

void CompositorPassQuad::ownMaterial() {
	// Clones at most once: an owned material is already this pass's own, and without a material
	// there is nothing to copy yet.
	if(!m_material || m_ownsMaterial) return;
	m_material = m_material->clone();
	m_ownsMaterial = true;
}

void CompositorPassQuad::setTexture(const char* sampler, const Texture* texture, bool recompile) {
	if(!texture || !sampler) return;
	TextureEntry& entry = m_textures[sampler];
	entry.texture = texture;
	// An entry holds either a texture or a source to look up. Setting one drops the other, so
	// resolve does not look this one up.
	entry.source = nullptr;
	ownMaterial();
	if(Pass* pass = getPass()) {
		pass->setTexture(sampler, texture);
		if(recompile) pass->compile();
	}
}

void CompositorPassQuad::setTextureSource(const char* sampler, const char* source) {
	if(!sampler) return;
	TextureEntry& entry = m_textures[sampler];
	entry.source = source;
	entry.texture = nullptr;
}

void CompositorPassQuad::resolve(CompositorResolver* resolver) {
	if(!m_materialName.empty() && !m_material && resolver) m_material = resolver->getMaterial(m_materialName);
	// Without textures of its own the pass keeps the material as it is, with no clone and no
	// compile.
	if(m_textures.size() == 0) return;
	ownMaterial();
	Pass* pass = getPass();
	for(auto& e : m_textures) {
		// A texture found once is kept, so a repeated resolve asks only for those still unset.
		if(e.value.texture || !resolver) continue;
		e.value.texture = resolver->getTexture(e.value.source);
		if(e.value.texture && pass) pass->setTexture(e.key, e.value.texture);
	}
	if(pass) pass->compile();
}

unsigned CompositorPassQuad::getQuadVertexArray() {
	static const float vertices[16] = { -1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1 };
	static GLuint array = 0, buffer = 0;
	static unsigned context = 0;
	// Each GL context has its own objects: the quad of an earlier context went with it, and its name
	// may stand for another vertex array in this one
	if(array && context == getGLContextCount() && glIsVertexArray(array)) return array;
	context = getGLContextCount();
	glGenVertexArrays(1, &array);
	glGenBuffers(1, &buffer);
	glBindVertexArray(array);
	glBindBuffer(GL_ARRAY_BUFFER, buffer);
	glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
	glEnableVertexAttribArray(0);
	// Each vertex is four floats, 16 bytes: position at offset 0, texture coordinates 8 bytes in.
	// The first vertex is -1, -1 with 0, 0 and the last is 1, 1 with 1, 1.
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (void*)0);
	glEnableVertexAttribArray(3);
	glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 16, (void*)8);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	return array;
}

void CompositorPassQuad::execute(FrameBuffer* target, const int* viewport, RenderQueue* queue, const Camera*, Scene*) {
	if(!queue) return;
	unsigned array = getQuadVertexArray();
	RenderState& state = queue->getState();
	state.setScheme(m_scheme);
	state.bindMaterial(m_material);
	// Binding may leave no usable shader. That is checked before the target is set, so a pass that
	// cannot draw leaves target and viewport alone.
	Shader* shader = Shader::getCurrent();
	if(!shader || !shader->isCompiled() || !array) return;
	state.setTarget(target, viewport);
	glBindVertexArray(array);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// ---- Copy pass -------------------------------------------------------------------------------

CompositorPassCopy::CompositorPassCopy(const char*, int attachment) : m_attachment(attachment) {}

void CompositorPassCopy::execute(FrameBuffer*, const int*, RenderQueue*, const Camera*, Scene*) {
	CompositorTextureRegistry::getInstance().getTexture(0, m_attachment);
}

}
