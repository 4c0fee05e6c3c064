#pragma once

namespace base {

struct ThreadHandle;

// Raw platform threads behind base::Thread
namespace platform {
/// Starts entry(arg) on a new thread; null when the thread cannot be created.
ThreadHandle* createThread(unsigned (*entry)(void*), void* arg);
/// Applies a platform priority; false when the platform refuses it.
bool setThreadPriority(ThreadHandle* handle, int priority);
/// Waits for the thread to end and frees the handle.
void joinThread(ThreadHandle* handle);
void sleepMilliseconds(int milliseconds);
}

}
