/*
 * Runs a ThreadData body on a platform thread and reports its end through an atomic flag. The body
 * points at the flag inside its Thread, so the Thread must outlive the run; the destructor sees to
 * this by joining, which blocks until the body returns.
 */
#include <base/thread.h>
#include "platform/threadhandle.h"
#include <cstdio>

namespace base {

static std::atomic<unsigned> nextThreadID(1);

Thread::Thread() : m_running(false), m_priority(0), m_handle(nullptr), m_id(0) {}

Thread::~Thread() {
	if(isRunning()) printf("Warning: Thread still running\n");
	release();
}

static unsigned threadEntry(void* body) {
	return Thread::threadProc(static_cast<Thread::ThreadData*>(body));
}

bool Thread::start(ThreadData* body) {
	if(!body) return false;
	if(isRunning()) {
		// start owns the body from the call on, so it is deleted on refusal too.
		delete body;
		return false;
	}
	release();	// the previous, finished thread
	// Published before the thread exists, so an owner polling right after start waits for the body
	m_running.store(true, std::memory_order_release);
	body->running = &m_running;
	m_handle = platform::createThread(threadEntry, body);
	if(!m_handle) {
		printf("Failed to create thread\n");
		m_running.store(false, std::memory_order_release);
		delete body;
		return false;
	}
	m_id = nextThreadID++;
	if(m_priority != 0) platform::setThreadPriority(m_handle, m_priority);
	return true;
}

unsigned Thread::threadProc(ThreadData* body) {
	// Fetched first because the body is deleted before the flag is cleared: an owner that reads
	// false knows the body's destructor has run.
	std::atomic<bool>* running = body->running;
	running->store(true, std::memory_order_release);
	body->run();
	delete body;
	running->store(false, std::memory_order_release);
	return 0;
}

void Thread::wait() {
	while(isRunning()) sleep(10);
	release();
}

void Thread::release() {
	if(m_handle) platform::joinThread(m_handle);
	m_handle = nullptr;
}

void Thread::sleep(int milliseconds) {
	platform::sleepMilliseconds(milliseconds);
}

}
