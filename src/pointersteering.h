#pragma once

#include <base/vec.h>

/// The pointer at the helm, one step at a time. A press of the left button may be a shot until it
/// moves or half a second is out: let go still before then, it fires; held on, it steers toward where
/// the pointer meets the sea, under more sail the farther the pointer is from the ship at the window's
/// centre, and held on the ship it stops her. A turn let go of half-way is finished, unless a key
/// turns her. The press that left the title is pending without a deadline (it steers once it moves),
/// and the right button or the fire key that set sail fires nothing until it is let go.
class PointerSteering {
	public:
	/// How long a press held still waits before it steers, in seconds
	static constexpr float HOLD = 0.5f;
	/// A press this near the window's centre, in pixels, is on the ship
	static constexpr float ON_SHIP = 30;

	/// What the step's input and the ship are
	struct Step {
		float time = 0;
		/// The pointer is the game's: neither the editor's nor the console's nor over a panel
		bool free = false;
		/// The view does not follow the ship
		bool freeCamera = false;
		/// The keys are the game's
		bool keyboard = false;
		/// The fire key held, the keys the game's or not
		bool fireKey = false;
		/// Buttons held: bit 0 the left, bit 2 the right
		int buttons = 0;
		/// The left button alone went down, or up, in this step
		bool pressed = false, released = false;
		/// The pointer moved in this step
		bool moved = false;
		/// The pointer is away from where the last press went down
		bool offPress = false;
		/// The pointer from the window's centre, in pixels
		vec2 fromCentre;
		/// Where the pointer meets the sea, from the ship, when it does
		bool onSea = false;
		vec2 toPointer;
		float heading = 0;
		/// A key turns the ship
		bool keyTurn = false;
	};
	/// What the step makes of it
	struct Order {
		/// The pointer sets course and sail
		bool steer = false;
		/// The pointer's course, or a turn let go of still coming round; zero (not steering): the keys'
		vec2 course;
		float sail = 0;
		bool fire = false;
	};

	Order update(const Step& step);
	/// The game leaves its title on a key or a press: the shot then held is not one
	void leaveTitle() { m_staleShot = true; }

	private:
	/// A press that may still be a shot; the one a game starts with has no deadline
	bool m_pending = true;
	float m_deadline = 0;
	/// The course of the last pointer turn, kept after the button is let go until she has come round
	vec2 m_turn;
	bool m_staleShot = false;
};
