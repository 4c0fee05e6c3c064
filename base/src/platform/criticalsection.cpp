/*
 * Wraps a recursive pthread mutex kept on the heap: the thread that holds it may enter again, and
 * each successful enter or tryEnter needs its own leave on that thread.
 */
#include <base/criticalsection.h>
#include <pthread.h>

namespace base {

struct CriticalSectionHandle {
	pthread_mutex_t mutex;
};

CriticalSection::CriticalSection() : m_handle(new CriticalSectionHandle) {
	// Recursive like the platform sections the engine's callers expect
	pthread_mutexattr_t attributes;
	pthread_mutexattr_init(&attributes);
	pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&m_handle->mutex, &attributes);
	pthread_mutexattr_destroy(&attributes);
}

// No thread may still hold the section here, as destroying a locked mutex is undefined.
CriticalSection::~CriticalSection() {
	pthread_mutex_destroy(&m_handle->mutex);
	delete m_handle;
}

void CriticalSection::enter() { pthread_mutex_lock(&m_handle->mutex); }
bool CriticalSection::tryEnter() { return pthread_mutex_trylock(&m_handle->mutex) == 0; }
void CriticalSection::leave() { pthread_mutex_unlock(&m_handle->mutex); }

}
