/*
 * Runs real threads to check how base::Thread owns its body and reports its state, and how
 * Semaphore and CriticalSection coordinate threads. Bodies report through counters on the test's
 * stack, declared before the thread records so that they outlive them. Tests wait for the threads
 * before reading final totals.
 */
#include "printed.h"
#include <base/thread.h>
#include <base/semaphore.h>
#include <base/criticalsection.h>
#include <gtest/gtest.h>
#include <atomic>
#include <vector>

namespace {

// Counts completed runs and destructions separately, so a body that is destroyed without running
// still shows up in deleted. A nonzero delay keeps the thread busy for that many milliseconds
// before the run is counted.
struct CountingBody : base::Thread::ThreadData {
	std::atomic<int>* runs;
	std::atomic<int>* deleted;
	int delay;
	CountingBody(std::atomic<int>* r, std::atomic<int>* d, int ms = 0) : runs(r), deleted(d), delay(ms) {}
	~CountingBody() override { ++*deleted; }
	void run() override {
		if(delay) base::Thread::sleep(delay);
		++*runs;
	}
};

struct Worker {
	std::atomic<int> sum { 0 };
	void work(int index) { sum += index; }
};

}

TEST(Thread, BodyThatReturnsAtOnceIsDeletedBeforeFlagClears) {
	std::atomic<int> runs(0), deleted(0);
	base::Thread thread;
	EXPECT_FALSE(thread.isRunning());
	ASSERT_TRUE(thread.start(new CountingBody(&runs, &deleted)));
	EXPECT_NE(thread.getID(), 0u);
	while(thread.isRunning()) base::Thread::sleep(10);
	// No wait() has happened yet: seeing the flag clear must be enough to know that the body has
	// run and been deleted.
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(deleted, 1);
	thread.wait();
	EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, PollRightAfterStartWaitsForTheBody) {
	// The flag is published before the thread exists, so the poll cannot slip past a body that has not begun
	for(int i = 0; i < 50; ++i) {
		std::atomic<int> runs(0), deleted(0);
		base::Thread thread;
		ASSERT_TRUE(thread.start(new CountingBody(&runs, &deleted)));
		while(thread.isRunning()) base::Thread::sleep(1);
		ASSERT_EQ(runs, 1);
		ASSERT_EQ(deleted, 1);
	}
}

TEST(Thread, StartIsRefusedWhileRunningAndTheBodyIsConsumed) {
	std::atomic<int> runs(0), deleted(0);
	base::Thread thread;
	ASSERT_TRUE(thread.start(new CountingBody(&runs, &deleted, 50)));
	// The first body is still sleeping, so the one deletion counted next is the refused body's,
	// made before start returns.
	EXPECT_FALSE(thread.start(new CountingBody(&runs, &deleted)));
	EXPECT_EQ(deleted, 1);
	thread.wait();
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(deleted, 2);
	// An idle record can be started again
	ASSERT_TRUE(thread.start(new CountingBody(&runs, &deleted)));
	thread.wait();
	EXPECT_EQ(runs, 2);
}

TEST(Thread, MemberAndLambdaBodies) {
	Worker worker;
	std::vector<base::Thread*> threads;
	for(int i = 0; i < 4; ++i) {
		threads.push_back(new base::Thread);
		// The workers add 1, 2, 3 and 4, giving the sum of 10 checked below.
		ASSERT_TRUE(threads.back()->start(&worker, &Worker::work, i + 1));
	}
	std::atomic<int> seen(0);
	base::Thread lambdaThread;
	ASSERT_TRUE(lambdaThread.start([&seen](int value) { seen = value; }, 7));
	for(base::Thread* t : threads) { t->wait(); delete t; }
	lambdaThread.wait();
	EXPECT_EQ(worker.sum, 10);
	EXPECT_EQ(seen, 7);
}

TEST(Thread, DestroyingARunningRecordWarnsAndWaits) {
	std::atomic<int> runs(0), deleted(0);
	// Capture starts before the inner scope because the warning is printed by the destructor at
	// its closing brace.
	captureOutput();
	{
		base::Thread thread;
		ASSERT_TRUE(thread.start(new CountingBody(&runs, &deleted, 50)));
	}
	EXPECT_EQ(capturedOutput(), "Warning: Thread still running\n");
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(deleted, 1);
}

TEST(Semaphore, CountsAndMaximum) {
	base::Semaphore semaphore(1, 3);
	EXPECT_TRUE(semaphore.tryWait());
	EXPECT_FALSE(semaphore.tryWait());
	// The count goes from 0 to 3 here; the refused release(1) must leave it at 3, as the three
	// successful tryWait calls show.
	EXPECT_TRUE(semaphore.release(3));
	EXPECT_FALSE(semaphore.release(1));	// would pass the maximum
	for(int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.tryWait());
	EXPECT_FALSE(semaphore.tryWait());
	EXPECT_FALSE(semaphore.release(0));
}

TEST(Semaphore, ReleaseWakesWaitingThreads) {
	base::Semaphore go(0, 4), done(0, 4);
	std::atomic<int> passed(0);
	base::Thread threads[3];
	for(base::Thread& t : threads) {
		// passed is raised before done is released, so three waits on done guarantee that all
		// three increments are visible.
		ASSERT_TRUE(t.start([&](int) { go.wait(); ++passed; done.release(); }, 0));
	}
	base::Thread::sleep(10);
	EXPECT_EQ(passed, 0);
	EXPECT_TRUE(go.release(3));
	for(int i = 0; i < 3; ++i) done.wait();
	EXPECT_EQ(passed, 3);
	for(base::Thread& t : threads) t.wait();
}

TEST(CriticalSection, GuardsACounterAndReenters) {
	base::CriticalSection section;
	int counter = 0;
	base::Thread threads[4];
	for(base::Thread& t : threads) {
		ASSERT_TRUE(t.start([&](int n) {
			for(int i = 0; i < n; ++i) {
				base::CriticalSection::Lock lock(section);
				// Entering again on the same thread must not block; the section is free for others
				// only after both locks are destroyed.
				base::CriticalSection::Lock again(section);
				// A plain int on purpose of exclusion: only the section keeps 4 x 10000 increments
				// from losing any.
				++counter;
			}
		}, 10000));
	}
	for(base::Thread& t : threads) t.wait();
	EXPECT_EQ(counter, 40000);
	EXPECT_TRUE(section.tryEnter());
	section.leave();
}
