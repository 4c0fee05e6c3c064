#include <base/random.h>

namespace base {

// Per thread, like the classic runtime, so particle workers never race on it
static thread_local unsigned state = 1;

void seedRandom(unsigned seed) { state = seed; }

unsigned randomState() { return state; }

int random() {
	state = state * 214013u + 2531011u;
	return (state >> 16) & 0x7fff;
}

}
