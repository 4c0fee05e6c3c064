/*
 * Measures the biggest block requested during a call: a sanitizer hook raises a shared atomic
 * maximum while a flag is on.
 */
#include "allocations.h"
#include <atomic>

// Weak, so its address is null in a build without the sanitizer, which canWatch() tests first.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t), void (*)(const volatile void*)) __attribute__((weak));

namespace {

std::atomic<bool> watching{ false };
std::atomic<size_t> largest{ 0 };

void noteAllocation(const volatile void*, size_t size) {
	if(!watching) return;
	size_t seen = largest;
	// A failed exchange reloads seen, so another thread's larger size ends the loop and is kept.
	while(size > seen && !largest.compare_exchange_weak(seen, size)) {}
}

void noteFree(const volatile void*) {}

}

namespace allocations {

bool canWatch() {
	// The sanitizer takes only a few pairs of hooks: one, for the whole run
	static bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
	return installed;
}

size_t largestDuring(const std::function<void()>& call) {
	largest = 0;
	watching = canWatch();
	call();
	watching = false;
	return largest;
}

}
