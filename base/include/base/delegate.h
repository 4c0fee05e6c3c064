#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

template<class Signature>
class Delegate;

/// Single-target callback. Copies share one target through a plain reference count;
/// the target is destroyed when the last copy lets go of it.
template<class R, class... Args>
class Delegate<R(Args...)> {
public:
	class Base {
	public:
		virtual R call(Args... args) = 0;
		virtual ~Base() {}
	};

	/// Member function of an object (the object is not owned)
	template<class C>
	class Member : public Base {
	public:
		typedef R (C::*Method)(Args...);
		Member(C* object, Method method) : m_object(object), m_method(method) {}
		R call(Args... args) override { return (m_object->*m_method)(std::forward<Args>(args)...); }

	private:
		C* m_object;
		Method m_method;
	};

	/// A copy of a lambda or function object
	template<class F>
	class Static : public Base {
	public:
		Static(const F& functor) : m_functor(functor) {}
		R call(Args... args) override { return m_functor(std::forward<Args>(args)...); }

	private:
		F m_functor;
	};

	/// Member function called with stored values in place of the event arguments
	template<class C, class M, class... A>
	class ArgWrapperM : public Base {
	public:
		ArgWrapperM(C* object, M method, const A&... values) : m_object(object), m_method(method), m_values(values...) {}
		R call(Args...) override { return invoke(std::index_sequence_for<A...>()); }

	private:
		template<size_t... I>
		R invoke(std::index_sequence<I...>) {
			return (m_object->*m_method)(std::get<I>(m_values)...);
		}
		C* m_object;
		M m_method;
		std::tuple<A...> m_values;
	};

	Delegate() : m_target(nullptr), m_count(nullptr) {}
	Delegate(const Delegate& other) : m_target(other.m_target), m_count(other.m_count) {
		if(m_count) ++*m_count;
	}
	~Delegate() { release(); }
	Delegate& operator=(const Delegate& other) {
		if(&other == this) return *this;
		release();
		m_target = other.m_target;
		m_count = other.m_count;
		if(m_count) ++*m_count;
		return *this;
	}

	/// The method may belong to a base class of the object
	template<class C, class B, class = std::enable_if_t<std::is_base_of<B, C>::value>>
	void bind(C* object, R (B::*method)(Args...)) {
		release();
		attach(new Member<B>(object, method));
	}
	template<class F>
	void bind(const F& functor) {
		release();
		attach(new Static<std::decay_t<F>>(functor));
	}
	// At least one stored value: a bare method with the event's signature binds as Member above
	template<class C, class M, class A0, class... A>
	void bind(C* object, M method, A0&& value, A&&... values) {
		release();
		attach(new ArgWrapperM<C, M, std::decay_t<A0>, std::decay_t<A>...>(object, method, value, values...));
	}

	bool isValid() const { return m_count != nullptr; }
	explicit operator bool() const { return isValid(); }

	/// Must be bound: firing does not test. The target lives until the call returns, even when
	/// the handler destroys the object that holds this delegate.
	R operator()(Args... args) const {
		Hold hold { m_target, m_count };
		++*m_count;
		return hold.target->call(std::forward<Args>(args)...);
	}

	/// Drops this delegate's reference, leaving it empty; the last one destroys the target
	void release() {
		if(!m_count) return;
		if(--*m_count == 0) {
			delete m_target;
			delete m_count;
		}
		// Also when shared: a second release must not count this delegate again
		m_target = nullptr;
		m_count = nullptr;
	}

	/// Number of delegates sharing the target (0 when empty)
	int references() const { return m_count ? *m_count : 0; }

private:
	struct Hold {
		Base* target;
		int* count;
		~Hold() {
			if(--*count == 0) {
				delete target;
				delete count;
			}
		}
	};
	void attach(Base* target) {
		m_target = target;
		m_count = new int(1);
	}

	Base* m_target;
	int* m_count;
};

/// Delegate bound to an object's member function, with the signature taken from the method
template<class C, class B, class R, class... Args>
Delegate<R(Args...)> bind(C* object, R (B::*method)(Args...)) {
	Delegate<R(Args...)> d;
	d.bind(object, method);
	return d;
}
