/*
 * A counting semaphore with an upper limit, built on a pthread mutex and condition. Takers lower
 * the count and releases raise it, both under the mutex; a waiter sleeps on the condition while
 * the count is zero.
 */
#include <base/semaphore.h>
#include <pthread.h>

namespace base {

// A mutex and condition pair gives the maximum count that POSIX semaphores lack
struct SemaphoreHandle {
	pthread_mutex_t mutex;
	pthread_cond_t available;
	int count;
	int maximum;
};

Semaphore::Semaphore(int initial, int maximum) : m_handle(new SemaphoreHandle) {
	pthread_mutex_init(&m_handle->mutex, nullptr);
	pthread_cond_init(&m_handle->available, nullptr);
	m_handle->maximum = maximum > 0 ? maximum : 1;
	m_handle->count = initial < 0 ? 0 : initial > m_handle->maximum ? m_handle->maximum : initial;
}

Semaphore::~Semaphore() {
	pthread_cond_destroy(&m_handle->available);
	pthread_mutex_destroy(&m_handle->mutex);
	delete m_handle;
}

// The count is tested again after each wake, since a wait can end spuriously or another thread may
// have taken the unit first.
void Semaphore::wait() {
	pthread_mutex_lock(&m_handle->mutex);
	while(m_handle->count == 0) pthread_cond_wait(&m_handle->available, &m_handle->mutex);
	--m_handle->count;
	pthread_mutex_unlock(&m_handle->mutex);
}

bool Semaphore::tryWait() {
	pthread_mutex_lock(&m_handle->mutex);
	bool taken = m_handle->count > 0;
	if(taken) --m_handle->count;
	pthread_mutex_unlock(&m_handle->mutex);
	return taken;
}

bool Semaphore::release(int count) {
	if(count <= 0) return false;
	pthread_mutex_lock(&m_handle->mutex);
	// All or nothing: with maximum 5 and count 3, releasing 3 fails and adds none. Subtracting
	// avoids overflow in the sum.
	bool fits = count <= m_handle->maximum - m_handle->count;
	if(fits) {
		m_handle->count += count;
		if(count == 1) pthread_cond_signal(&m_handle->available);
		else pthread_cond_broadcast(&m_handle->available);
	}
	pthread_mutex_unlock(&m_handle->mutex);
	return fits;
}

}
