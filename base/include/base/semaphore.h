#pragma once

namespace base {

struct SemaphoreHandle;

/// A counting semaphore shared by threads.
class Semaphore {
public:
	/// Initial count and the largest count a release may reach.
	Semaphore(int initial, int maximum);
	~Semaphore();
	Semaphore(const Semaphore&) = delete;
	Semaphore& operator=(const Semaphore&) = delete;

	/// Blocks until the count is above zero, then takes one.
	void wait();
	/// Takes one when the count is above zero; false otherwise.
	bool tryWait();
	/// Adds count (not beyond the maximum); false when it would pass the maximum, and then nothing is added.
	bool release(int count = 1);

private:
	SemaphoreHandle* m_handle;
};

}
