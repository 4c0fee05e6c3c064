#pragma once

namespace base {

/// Largest value random() returns.
constexpr int RANDOM_MAX = 32767;

/// Seeds the calling thread's generator (as srand would); each thread starts at seed 1.
void seedRandom(unsigned seed);

/// The calling thread's generator as it stands: seedRandom() with it goes on from here again.
unsigned randomState();

/// Next value 0..32767 from the 15-bit linear congruential generator, the same on every machine.
int random();

/// random() / 32767.0 in 0..1 inclusive.
inline float randomFloat() { return random() / 32767.0f; }

}
