/*
 * Wraps pthreads behind an opaque handle that carries the entry function and its argument into the
 * new thread. A successful create must be paired with one join, which also frees the handle.
 */
#include "platform/threadhandle.h"
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <errno.h>

namespace base {

struct ThreadHandle {
	pthread_t thread;
	unsigned (*entry)(void*);
	void* arg;
};

static void* threadEntry(void* data) {
	ThreadHandle* handle = static_cast<ThreadHandle*>(data);
	// The entry's return value is dropped.
	handle->entry(handle->arg);
	return nullptr;
}

namespace platform {

ThreadHandle* createThread(unsigned (*entry)(void*), void* arg) {
	ThreadHandle* handle = new ThreadHandle{ pthread_t(), entry, arg };
	// The new thread reads its entry and argument from this handle, so the handle must stay
	// allocated while it starts.
	if(pthread_create(&handle->thread, nullptr, threadEntry, handle) != 0) {
		delete handle;
		return nullptr;
	}
	return handle;
}

bool setThreadPriority(ThreadHandle* handle, int priority) {
	// Normal-policy threads on Linux have the single static priority 0; others may need privileges
	int policy;
	sched_param param;
	if(pthread_getschedparam(handle->thread, &policy, &param) != 0) return false;
	// The thread keeps its current scheduling policy; the priority alone changes.
	param.sched_priority = priority;
	return pthread_setschedparam(handle->thread, policy, &param) == 0;
}

void joinThread(ThreadHandle* handle) {
	pthread_join(handle->thread, nullptr);
	delete handle;
}

void sleepMilliseconds(int milliseconds) {
	if(milliseconds < 0) milliseconds = 0;
	timespec t { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
	while(nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

}
}
