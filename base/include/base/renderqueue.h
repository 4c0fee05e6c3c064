#pragma once

#include <base/renderstate.h>
#include <vector>

namespace base {

class Drawable;

/// 256 numbered lists of drawables for one frame, each drawn in the order its sort mode asks for.
class RenderQueue {
	public:
	enum SortMode { UNSORTED = 0, ASCENDING = 1, DESCENDING = 2, DISABLED = 3 };
	static constexpr int QUEUE_COUNT = 256;

	RenderQueue();
	~RenderQueue();
	RenderQueue(const RenderQueue&) = delete;
	RenderQueue& operator=(const RenderQueue&) = delete;

	void add(Drawable* drawable, unsigned queue) { m_queues[queue & 0xff].push_back(drawable); }
	/// The last drawable of the queue takes the removed one's place
	void remove(Drawable* drawable, unsigned queue);
	/// Keeps the lists' storage for the next frame
	void clear();
	void setSortMode(unsigned queue, int mode) { m_modes[queue & 0xff] = (uint8_t)mode; }
	int getSortMode(unsigned queue) const { return m_modes[queue & 0xff]; }
	/// Draws queues first to last inclusive
	void render(unsigned first, unsigned last);

	const std::vector<Drawable*>& getQueue(unsigned queue) const { return m_queues[queue & 0xff]; }
	RenderState& getState() { return m_state; }

	private:
	std::vector<Drawable*> m_queues[QUEUE_COUNT];
	uint8_t m_modes[QUEUE_COUNT];
	RenderState m_state;
	bool m_reportedNoCamera;
};

}
