#include <base/script/context.h>
#include <base/script/expression.h>
#include <base/clock.h>
#include <base/print.h>
#include <cstdio>

namespace script {

const volatile sig_atomic_t* Context::s_stopFlag = nullptr;
void* (*Context::s_allocator)(size_t, Context::Allocation) = nullptr;
thread_local Context* Context::s_current = nullptr;
size_t Context::s_budget = Context::BUDGET;

Variable& Context::lookup(unsigned id) const {
	for(int d = m_depth; d >= 0; --d) {
		Variable& v = m_scopes[d].get(id);
		if(&v != &Variable::nullValue()) return v;
	}
	return Variable::nullValue();
}

Variable& Context::lookup(const VariableName& path) const {
	if(!path) return Variable::nullValue();
	Variable* v = &lookup(path[0]);
	for(size_t i = 1; i < path.size() && v != &Variable::nullValue(); ++i) v = &v->get(path[i]);
	return *v;
}

Variable& Context::lookup(const char* path) const {
	if(!path || !*path) return Variable::nullValue();
	const char* rest;
	Variable& first = lookup(VariableName::splitFirst(path, rest, false));
	return *rest ? first.find(rest + 1) : first;
}

Variable& Context::lookupPath(const unsigned* ids) const {
	Variable* v = &lookup(ids[0]);
	for(++ids; *ids != VariableName::INVALID && v != &Variable::nullValue(); ++ids) v = &v->get(*ids);
	return *v;
}

Variable& Context::lookupLocal(unsigned id) const {
	for(int d = m_depth; d >= 0; --d) {
		Variable& v = m_scopes[d].get(id);
		if(&v != &Variable::nullValue()) return v;
		if(m_isolated & (1u << d)) break;
	}
	return Variable::nullValue();
}

Variable& Context::lookupLocal(const VariableName& path) const {
	if(!path) return Variable::nullValue();
	Variable* v = &lookupLocal(path[0]);
	for(size_t i = 1; i < path.size() && v != &Variable::nullValue(); ++i) v = &v->get(path[i]);
	return *v;
}

Variable& Context::assign(unsigned id, const Variable& source) {
	// The value may live in a scope that grows below
	Variable value = source;
	Variable* target = &lookupLocal(id);
	if(target == &Variable::nullValue()) target = &createLocal(id);
	*target = value;
	return *target;
}

Variable& Context::assign(const char* path, const Variable& source) {
	if(!path || !*path) return Variable::nullValue();
	Variable value = source;
	const char* rest;
	Variable* target = &lookupLocal(VariableName::splitFirst(path, rest, true));
	if(target == &Variable::nullValue()) target = &m_scopes[m_depth].createPath(path);
	else if(*rest) target = &target->createPath(rest + 1);
	*target = value;
	return *target;
}

Variable& Context::assignPath(const unsigned* ids, const Variable& source) {
	Variable value = source;
	Variable* target = &lookupLocal(ids[0]);
	if(target == &Variable::nullValue()) target = &createLocal(ids[0]);
	for(++ids; *ids != VariableName::INVALID; ++ids) target = &(*target)[*ids];
	*target = value;
	return *target;
}

bool Context::push(const Variable& object, bool isolated) {
	if(m_depth >= MAX_DEPTH) {
		// A bound, as any other: the run says it stopped, and the value it cut short is not assigned
		if(!m_stop) printf("Error: Script scope stack overflow\n");
		return stop(STOPPED_TOO_LARGE);
	}
	++m_depth;
	m_scopes[m_depth] = object;
	m_bit = 1u << m_depth;
	if(isolated) m_isolated |= m_bit;
	return true;
}

void Context::pop() {
	if(m_depth == 0) return;
	m_scopes[m_depth] = Variable();
	m_isolated &= ~m_bit;
	--m_depth;
	m_bit = 1u << m_depth;
}

void Context::setExit(int code, const Variable& value) {
	if(m_exit == Block::EXIT_HALT) return;
	m_exit = code;
	if(code == Block::EXIT_RETURN) m_scopes[15] = value;
}

bool Context::enter() {
	if(!step()) return false;
	if(++m_nesting <= MAX_NESTING) return true;
	--m_nesting;
	if(!m_stop) printf("Error: Script nesting too deep\n");
	return stop(STOPPED_TOO_LARGE);
}

bool Context::stop(int reason) {
	// The first reason is the one said
	if(!m_stop) m_stop = reason;
	// Whatever else was pending gives way: the halt runs out through every enclosing statement list
	m_exit = Block::EXIT_HALT;
	return false;
}

bool Context::make(size_t bytes) {
	if(m_stop == STOPPED_BUDGET) return false;
	if(bytes > m_budget - m_made) {
		// Said unless the run had stopped already; in whole MiB but for a budget a test made smaller
		if(!m_stop) {
			if(m_budget >= (1u << 20)) printf("Error: Script stopped: it made more than %zu MiB\n", m_budget >> 20);
			else printf("Error: Script stopped: it made more than %zu bytes\n", m_budget);
		}
		stop(STOPPED_BUDGET);
		return false;
	}
	m_made += bytes;
	if(m_clock && !m_stop && m_made - m_madeAtClock >= CLOCK_BYTES) {
		m_madeAtClock = m_made;
		checkClock();
	}
	return true;
}

void Context::failAllocation(size_t bytes) {
	// A run that has stopped already is over: what it fails to make now is dropped with it
	Context* run = s_current;
	if(run && run->m_stop) return;
	// 0 when the size is not known (a library's std::bad_alloc)
	if(bytes) base::print("Error: Out of memory for %zu bytes%s\n", bytes, base::Plain(run ? ": the script stopped" : ""));
	else base::print("Error: Out of memory%s\n", base::Plain(run ? ": the script stopped" : ""));
	if(run) run->stop(STOPPED_NO_MEMORY);
}

bool Context::checkClock() {
	if(m_clock->counter() < m_deadline) return true;
	return stop(STOPPED_LATE);
}

}
