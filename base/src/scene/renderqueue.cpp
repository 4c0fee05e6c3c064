/*
 * Collects drawables in numbered lists and draws a range of them in ascending queue order. Each
 * queue has a mode that leaves it as filled, sorts it or disables it. Drawables are held by plain
 * pointer and not deleted, and drawing does not empty the lists, so clear has to be called before
 * refilling them.
 */
#include <base/renderqueue.h>
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <base/drawable.h>
#include <algorithm>
#include <cstdio>

using namespace base;

RenderQueue::RenderQueue() : m_reportedNoCamera(false) {
	for(uint8_t& mode : m_modes) mode = UNSORTED;
}

// The render state owns the automatic-variable source
RenderQueue::~RenderQueue() {}

void RenderQueue::remove(Drawable* drawable, unsigned queue) {
	std::vector<Drawable*>& list = m_queues[queue & 0xff];
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i] == drawable) {
			// The last drawable fills the gap, so the order of the list is not kept.
			list[i] = list.back();
			list.pop_back();
			return;
		}
	}
}

void RenderQueue::clear() {
	for(std::vector<Drawable*>& list : m_queues) list.clear();
}

void RenderQueue::render(unsigned first, unsigned last) {
	// Queue numbers wrap at 256: a range of 250 to 256 becomes 250 to 0 and draws nothing.
	first &= 0xff;
	last &= 0xff;
	if(first > last) return;
	const Camera* camera = m_state.getCamera();
	if(!camera) {
		if(!m_reportedNoCamera) printf("Error: Render queue drawn without a camera\n");
		m_reportedNoCamera = true;
		return;
	}
	const vec3 eye = camera->getPosition();
	auto key = [&eye](const Drawable* d) {
		const Matrix& m = d->getTransform();
		return m[12] * eye.x + m[13] * eye.y + m[14] * eye.z;
	};
	AutoVariableSource* source = m_state.getAutoVariables();
	for(unsigned q = first; q <= last; ++q) {
		std::vector<Drawable*>& list = m_queues[q];
		const int mode = m_modes[q];
		if(mode == DISABLED || list.empty()) continue;
		if(mode == ASCENDING)
			std::sort(list.begin(), list.end(), [&key](const Drawable* a, const Drawable* b) { return key(a) < key(b); });
		else if(mode == DESCENDING)
			std::sort(list.begin(), list.end(), [&key](const Drawable* a, const Drawable* b) { return key(a) > key(b); });
		for(Drawable* d : list) {
			// One source serves all drawables, so its values must be replaced before each draw.
			source->setModelMatrix(d->getTransform());
			source->setCustom((const float*)d->getUserData());
			d->draw(m_state);
		}
	}
}
