// Object picking: every depth-writing drawable is drawn off screen with its place in a batch as the
// stencil value, and the pixel under the mouse says which one was nearest.
#include "editor/sceneeditor.h"
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <base/drawable.h>
#include <base/framebuffer.h>
#include <base/game.h>
#include <base/material.h>
#include <base/opengl.h>
#include <base/renderstate.h>
#include <base/scene.h>
#include <base/scenenode.h>
#include <cstdint>
#include <vector>

namespace editor {

namespace {

// An 8-bit stencil numbers at most 255 drawables; 0 means none
const size_t BATCH = 255;
// Depth of the 24-bit far plane
const uint32_t FAR_DEPTH = 0xffffff;

struct Picker {
	base::RenderState& state;
	Point position;
	std::vector<std::pair<base::SceneNode*, base::Drawable*>> batch;
	base::SceneNode* best = nullptr;
	uint32_t bestDepth = FAR_DEPTH;

	Picker(base::RenderState& state, const Point& position) : state(state), position(position) {
		batch.reserve(BATCH);
	}

	/// Reads the pixel: a stencil value names the batch entry drawn there last; the depth buffer keeps
	/// earlier batches, so a later entry is drawn there only when it is as near or nearer
	void flush() {
		if(batch.empty()) return;
		uint32_t packed = 0;
		glReadPixels(position.x, position.y, 1, 1, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, &packed);
		const uint32_t stencil = packed & 0xff, depth = packed >> 8;
		if(stencil && stencil <= batch.size() && depth <= bestDepth) {
			best = batch[stencil - 1].first;
			bestDepth = depth;
		}
		batch.clear();
		glStencilMask(0xff);
		glClear(GL_STENCIL_BUFFER_BIT);
	}

	void draw(base::SceneNode* node, base::Drawable* drawable) {
		batch.push_back(std::make_pair(node, drawable));
		glStencilFunc(GL_ALWAYS, (int)batch.size(), 0xff);
		base::AutoVariableSource* source = state.getAutoVariables();
		source->setModelMatrix(drawable->getTransform());
		source->setCustom((const float*)drawable->getUserData());
		drawable->draw(state);
		// A pass may have changed the write mask
		glStencilMask(0xff);
		if(batch.size() == BATCH) flush();
	}

	/// Depth first, children in order; the node's own drawables before its children
	void walk(base::SceneNode* node) {
		for(base::SceneNode* child : node->getChildren()) {
			if(!child->isVisible()) continue;
			for(base::Drawable* drawable : child->getDrawables()) {
				// Hidden drawables are not on screen, so a click cannot mean them
				if(!drawable->isVisible()) continue;
				base::Material* material = drawable->getMaterial();
				base::Pass* pass = material ? material->getPass(0) : nullptr;
				if(pass && pass->state.depthWrite) draw(child, drawable);
			}
			walk(child);
		}
	}
};

}

base::SceneNode* pickObject(SceneEditor* editor, const Point& position) {
	base::Scene* scene = editor ? editor->getScene() : nullptr;
	base::Camera* camera = editor ? editor->getCamera() : nullptr;
	if(!scene || !camera || !scene->getRoot()) return nullptr;
	const Point size = base::Game::getSize();
	if(position.x < 0 || position.y < 0 || position.x >= size.x || position.y >= size.y) return nullptr;

	base::FrameBuffer*& buffer = editor->getPickBuffer();
	if(!buffer || buffer->getWidth() != size.x || buffer->getHeight() != size.y) {
		delete buffer;
		buffer = new base::FrameBuffer(size.x, size.y, base::Texture::NONE, base::Texture::D24S8);
	}
	// Without a frame buffer of its own the pass would draw into the screen
	if(!buffer->getHandle() || !buffer->getDepthHandle()) return nullptr;
	base::RenderState state;
	state.setCamera(camera);
	state.setTarget(buffer);
	// Nothing is read from a colour attachment, and there is none
	glReadBuffer(GL_NONE);

	glEnable(GL_STENCIL_TEST);
	glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
	glStencilMask(0xff);
	glDepthMask(GL_TRUE);
	glClearDepth(1);
	glClearStencil(0);
	glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

	Picker picker(state, position);
	picker.walk(scene->getRoot());
	picker.flush();

	glStencilFunc(GL_ALWAYS, 0, 0xff);
	glDisable(GL_STENCIL_TEST);
	state.reset();
	GL_CHECK_ERROR;
	return picker.best;
}

}
