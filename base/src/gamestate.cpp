/*
 * Keeps game states, the components they are made of, and the manager that switches between them.
 * A state holds its components in two lists, sorted by update order and by draw order, and is a
 * component in both itself. The manager passes calls on to the current state's lists. A new state
 * is only noted as next, and the following update does the switch. Components may belong to
 * several states and are counted, so the last state to let go deletes them.
 */
#include <base/gamestate.h>
#include <algorithm>

namespace base {

GameStateComponent::GameStateComponent(int updateOrder, int drawOrder, int persistent)
	: m_state(nullptr), m_persistent(persistent), m_references(0), m_updateOrder(updateOrder), m_drawOrder(drawOrder) {}

void GameStateComponent::consumeInput(int flags) {
	if(m_state) m_state->m_inputConsumed |= flags;
}

bool GameStateComponent::isInputConsumed(int flags) const {
	return m_state && (m_state->m_inputConsumed & flags);
}

// ------------------------------------------------------------------------------------------------

GameState::GameState(bool keepAlive)
	: GameStateComponent(0, 0, 0), m_manager(nullptr), m_inputConsumed(0), m_autoDelete(!keepAlive) {
	// The state takes its turn among its own components, at order 0 in both lists. This is why the
	// destructor and removeComponent must pass over it when they delete.
	addComponent(this);
}

GameState::~GameState() {
	for(GameStateComponent* c : m_update) {
		if(c == this) continue;
		if(--c->m_references == 0) delete c;
	}
	if(m_manager) {
		if(m_manager->m_current == this) m_manager->m_current = nullptr;
		if(m_manager->m_next == this) m_manager->m_next = nullptr;
		if(m_manager->m_previous == this) m_manager->m_previous = nullptr;
	}
}

void GameState::addComponent(GameStateComponent* c) {
	++c->m_references;
	// After every entry of equal order, so equal orders keep insertion order
	auto u = std::upper_bound(m_update.begin(), m_update.end(), c->m_updateOrder,
		[](int order, GameStateComponent* e) { return order < e->m_updateOrder; });
	m_update.insert(u, c);
	auto d = std::upper_bound(m_draw.begin(), m_draw.end(), c->m_drawOrder,
		[](int order, GameStateComponent* e) { return order < e->m_drawOrder; });
	m_draw.insert(d, c);
	c->m_state = this;
}

// Something not in the update list leaves the count alone, so removing a component twice does not
// release it twice.
void GameState::removeComponent(GameStateComponent* c) {
	auto d = std::find(m_draw.begin(), m_draw.end(), c);
	if(d != m_draw.end()) m_draw.erase(d);
	auto u = std::find(m_update.begin(), m_update.end(), c);
	if(u == m_update.end()) return;
	m_update.erase(u);
	if(--c->m_references == 0 && c != this) delete c;
}

void GameState::updateComponents() {
	// Flags last for one round: what a component consumes is seen by those updated after it, and
	// by the drawing, until the next update.
	m_inputConsumed = 0;
	// By index: a component may add components while updating
	for(size_t i = 0; i < m_update.size(); ++i) m_update[i]->update();
}

void GameState::drawComponents() {
	for(size_t i = 0; i < m_draw.size(); ++i) m_draw[i]->draw();
}

void GameState::changeState(GameState* next) {
	if(next) next->m_manager = m_manager;
	if(m_manager) m_manager->m_next = next;
}

GameState* GameState::getPreviousState() const {
	return m_manager ? m_manager->m_previous : nullptr;
}

// ------------------------------------------------------------------------------------------------

GameStateManager::GameStateManager() : m_current(nullptr), m_next(nullptr), m_previous(nullptr) {}

void GameStateManager::setNext(GameState* state) {
	if(state) state->m_manager = this;
	m_next = state;
}

// Each component of the current state is asked in update order and the first refusal ends the
// asking, leaving the next state as it was. With no current state nobody can refuse.
bool GameStateManager::requestQuit() {
	if(m_current) {
		// By index: a component may add components while it answers
		for(size_t i = 0; i < m_current->m_update.size(); ++i) {
			if(!m_current->m_update[i]->quitRequested()) return false;
		}
	}
	m_next = nullptr;
	return true;
}

void GameStateManager::saveForRecovery() {
	if(!m_current) return;
	for(size_t i = 0; i < m_current->m_update.size(); ++i) m_current->m_update[i]->saveForRecovery();
}

// The order of a switch matters: the old components leave, the persistent ones are carried over,
// the new state's components enter, and only then is the old state deleted. m_current still names
// the old state while enter runs.
void GameStateManager::update() {
	if(m_next != m_current) {
		// This state drops out of the manager's three pointers, so it also forgets the manager and
		// its destructor will not reach for it.
		if(m_previous && m_previous != m_current && m_previous != m_next) m_previous->m_manager = nullptr;
		m_previous = m_current;
		if(m_current) {
			for(size_t i = 0; i < m_current->m_update.size(); ++i) m_current->m_update[i]->leave();
		}
		GameState* old = m_current;
		if(!m_next) {
			m_current = nullptr;
			// The destructor also clears m_previous, so only a state that was kept alive can be
			// found as the previous one.
			if(old && old->m_autoDelete) delete old;
		}
		else {
			GameState* next = m_next;
			if(old) {
				for(GameStateComponent* c : old->m_update) {
					// Adding to the new state before the old one is deleted keeps the count above
					// zero: it goes from 1 to 2 and back to 1, and the component survives.
					if(c->m_persistent != 1) continue;
					// A state we come back to may still hold it from an earlier switch
					if(std::find(next->m_update.begin(), next->m_update.end(), c) != next->m_update.end()) c->m_state = next;
					else next->addComponent(c);
				}
			}
			for(size_t i = 0; i < next->m_update.size(); ++i) next->m_update[i]->enter();
			m_current = next;
			if(old && old->m_autoDelete) delete old;
		}
	}
	if(m_current) m_current->updateComponents();
}

void GameStateManager::draw() {
	if(m_current) m_current->drawComponents();
}

void GameStateManager::resize(const Point& size) {
	if(!m_current) return;
	for(size_t i = 0; i < m_current->m_update.size(); ++i) m_current->m_update[i]->resize(size);
}

void GameStateManager::focus(bool gained) {
	if(!m_current) return;
	for(size_t i = 0; i < m_current->m_update.size(); ++i) m_current->m_update[i]->focus(gained);
}

}
