#include "pointersteering.h"
#include <cmath>

namespace {

// Whether a ship on this heading faces along the course (the zero course faces everywhere)
bool turnedTo(float heading, const vec2& course) {
	if(course.isZero()) return true;
	float off = remainderf(heading - atan2f(course.x, course.y), 6.28318530717f);
	return fabsf(off) < 1e-3f;
}

}

PointerSteering::Order PointerSteering::update(const Step& step) {
	Order order;
	// A turn let go of half-way is finished: the ship comes round to where the pointer was, as a player
	// expects who pointed at a town, then holds that heading. A key takes over at once
	if(step.keyTurn || turnedTo(step.heading, m_turn)) m_turn = vec2();
	order.course = m_turn;
	// The pending press a game starts with has no deadline: it waits for a movement or a press
	// A press moves once the pointer leaves where it went down. The step's movement came before it in the
	// press's own step, and in the next it can still hold a move that came in with the press
	if(step.free && !step.freeCamera && step.pressed) m_pending = true, m_deadline = step.time + HOLD;
	else if(m_deadline > 0 ? step.offPress : step.moved) m_pending = false;
	if(m_deadline > 0 && step.time >= m_deadline) m_pending = false;
	if(step.free && (step.buttons & 1) && !m_pending) {
		float distance = step.fromCentre.length();
		m_turn = distance < ON_SHIP || !step.onSea ? vec2() : step.toPointer;
		order.steer = true;
		order.course = m_turn;
		order.sail = (distance - 50) * 0.01f;
	}
	// The press that set sail from the title was meant for the title. The fire key waits for the keys to
	// be the game's, as steering does: typed into the console or a text box it is a letter
	if(m_staleShot && !step.fireKey && !(step.buttons & 4)) m_staleShot = false;
	order.fire = (!m_staleShot && ((step.fireKey && step.keyboard) || ((step.buttons & 4) && step.free && !step.freeCamera))) ||
	             (step.free && m_pending && step.released && m_deadline > step.time);
	return order;
}
