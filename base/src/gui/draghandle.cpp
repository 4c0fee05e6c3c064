/*
 * A widget that moves or resizes its parent as it is dragged. A press stores the grabbed point,
 * and each mouse move compares the current point with it and changes the parent's rectangle. The
 * mode chooses between moving and sizing, and clamping keeps the parent within its own parent.
 * When sizing, the handle's anchor decides which edges follow the mouse.
 */
#include <base/gui/draghandle.h>
#include <base/gui/root.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gui {

DragHandle::DragHandle(const Rect& rect, Skin* skin) : Widget(rect, skin), m_mode(MOVE), m_clamp(false) {
}

void DragHandle::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	// An unknown word leaves the mode as it was.
	if(const char* mode = properties.value("mode")) {
		if(strcmp(mode, "size") == 0) m_mode = SIZE;
		else if(strcmp(mode, "move") == 0) m_mode = MOVE;
	}
	if(const char* clamp = properties.value("clamp")) m_clamp = atoi(clamp) != 0;
}

void DragHandle::copyData(const Widget* source) {
	if(const DragHandle* handle = source->cast<DragHandle>()) {
		m_mode = handle->m_mode;
		m_clamp = handle->m_clamp;
	}
}

void DragHandle::onMouseButton(const Point& local, int pressed, int released) {
	Guard alive(this);
	Widget::onMouseButton(local, pressed, released);
	if(alive && pressed) m_grab = local;
}

void DragHandle::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Widget::onMouseMove(previous, current, buttons);
	Widget* target = getParent();
	if(!buttons || !target || !m_root || m_root->getHoverWidget() != this) return;
	const Widget* outer = target->getParent();
	const Point room = outer ? outer->getSize() : Point(0, 0);
	Rect r = target->getRect();
	if(m_mode == MOVE) {
		// Both points are local to the handle, which travels with its parent, so the difference is
		// the step still to be made and not the whole way since the press.
		r.x += current.x - m_grab.x;
		r.y += current.y - m_grab.y;
		if(m_clamp && outer) {
			r.x = std::min(r.x, room.x - r.width);
			r.y = std::min(r.y, room.y - r.height);
		}
		// Comes after the far limit so that the near edge wins when the target is larger than the
		// room: 300 wide in 200 gives -100 first, then 0.
		if(m_clamp) {
			r.x = std::max(r.x, 0);
			r.y = std::max(r.y, 0);
		}
	}
	else {
		int* position[2] = { &r.x, &r.y };
		int* extent[2] = { &r.width, &r.height };
		const int point[2] = { current.x, current.y }, grab[2] = { m_grab.x, m_grab.y };
		const int offset[2] = { m_rect.x, m_rect.y }, own[2] = { m_rect.width, m_rect.height };
		const int space[2] = { room.x, room.y };
		for(int axis = 0; axis < 2; ++axis) {
			const int d = point[axis] - grab[axis];
			// The anchor has four bits for each axis, x lowest. Values other than 0 and 1 leave
			// that axis unchanged.
			switch(getAnchor() >> (axis * 4) & 0xf) {
				case 1: {	// far edge follows the mouse, the handle staying inside
					// The smallest size brings the handle to the near edge: at offset 80 in a
					// width of 100, a drag by -95 gives 20, not 5.
					int size = std::max(*extent[axis] + d, *extent[axis] - offset[axis]);
					if(m_clamp && outer) size = std::min(size, space[axis] - *position[axis]);
					*extent[axis] = size;
					break;
				}
				case 0: {	// near edge follows the mouse, the far edge staying put
					const int far = *position[axis] + *extent[axis];
					int pos = *position[axis] + d;
					// Leaves room for the handle up to its own far side: with the far edge at 150,
					// offset 0 and a handle 10 wide, the near edge stops at 140.
					pos = std::min(pos, far - (offset[axis] + own[axis]));
					if(m_clamp) pos = std::max(pos, 0);
					*position[axis] = pos;
					*extent[axis] = far - pos;
					break;
				}
			}
		}
	}
	// Position and size are set only when they differ, so a move that changes nothing causes no
	// new layout or events.
	if(r.position() != target->getPosition()) target->setPosition(r.x, r.y);
	if(r.size() != target->getSize()) target->setSize(r.width, r.height);
}

}
