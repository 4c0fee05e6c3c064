#pragma once

#include <base/gamestate.h>

/// A component that runs after the others of its state and records which of the input-consumed
/// flags (base::InputConsumed) they raised in the last step
struct InputWatcher : base::GameStateComponent {
	int taken = 0;
	InputWatcher() : GameStateComponent(0, 0, 0) {}
	void update() override {
		taken = 0;
		for(int bit : { base::INPUT_KEYBOARD, base::INPUT_MOUSE, base::INPUT_WHEEL, base::INPUT_EDITOR })
			if(isInputConsumed(bit)) taken |= bit;
	}
	void draw() override {}
	bool took(int flag) const { return (taken & flag) != 0; }
};
