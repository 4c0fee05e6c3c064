#pragma once

#include <cstdint>

namespace base {

/// Time source of the main loop: a counter, its frequency and a sleep. Tests put in their own.
class Clock {
	public:
	virtual ~Clock() {}
	virtual int64_t counter() = 0;
	virtual int64_t frequency() = 0;
	virtual void sleep(unsigned milliseconds) = 0;

	/// The process-wide monotonic clock of the platform.
	static Clock* system();
};

}
