#pragma once

#include <atomic>

namespace base {

struct ThreadHandle;

/// A thread record: whether its body still runs, its priority, its handle and its id.
/// Records must stay at one address while their thread runs (the thread writes the running flag),
/// so they cannot be copied or moved; owners keeping several hold them by pointer.
class Thread {
public:
	/// A thread body, owned and deleted by the thread once it has run.
	class ThreadData {
	public:
		virtual ~ThreadData() {}
		virtual void run() = 0;
		std::atomic<bool>* running = nullptr;
	};

	/// Calls a function object with one argument.
	template<class Func, class Arg>
	class ThreadDataLambda : public ThreadData {
	public:
		ThreadDataLambda(const Func& func, const Arg& arg) : m_func(func), m_arg(arg) {}
		void run() override { m_func(m_arg); }
	private:
		Func m_func;
		Arg m_arg;
	};

	/// Calls a member function of an object with one argument.
	template<class Object, class Arg>
	class ThreadDataMA : public ThreadData {
	public:
		typedef void (Object::*Method)(Arg);
		ThreadDataMA(Object* object, Method method, const Arg& arg) : m_object(object), m_arg(arg), m_method(method) {}
		void run() override { (m_object->*m_method)(m_arg); }
	private:
		Object* m_object;
		Arg m_arg;
		Method m_method;
	};

	Thread();
	/// Waits for a thread that still runs (after a warning) so it never writes a freed record.
	~Thread();
	Thread(const Thread&) = delete;
	Thread& operator=(const Thread&) = delete;

	/// Starts the body on a new thread. The record must be idle; the body is always consumed:
	/// it is deleted here when the thread cannot be created.
	bool start(ThreadData* body);
	template<class Func, class Arg> bool start(const Func& func, const Arg& arg) {
		return start(new ThreadDataLambda<Func, Arg>(func, arg));
	}
	template<class Object, class Arg> bool start(Object* object, void (Object::*method)(Arg), const Arg& arg) {
		return start(new ThreadDataMA<Object, Arg>(object, method, arg));
	}

	/// True from start until the body has returned and been deleted.
	bool isRunning() const { return m_running.load(std::memory_order_acquire); }
	/// Polls the running flag every 10 ms, then releases the finished thread's handle.
	void wait();

	void setPriority(int priority) { m_priority = priority; }
	int getPriority() const { return m_priority; }
	unsigned getID() const { return m_id; }

	static void sleep(int milliseconds);
	/// Thread entry: runs the body, deletes it, then clears the running flag.
	static unsigned threadProc(ThreadData* body);

private:
	void release();

	std::atomic<bool> m_running;
	int m_priority;
	ThreadHandle* m_handle;
	unsigned m_id;
};

}
