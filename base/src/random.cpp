#include <base/random.h>

namespace base {

// Per thread, like the classic runtime, so particle workers never race on it
static thread_local unsigned randomState = 1;

void seedRandom(unsigned seed) { randomState = seed; }

int random() {
	randomState = randomState * 214013u + 2531011u;
	return (randomState >> 16) & 0x7fff;
}

}
