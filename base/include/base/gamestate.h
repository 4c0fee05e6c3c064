#pragma once

#include <base/point.h>
#include <vector>

namespace base {

class GameState;
class GameStateManager;

/// Input-consumed flags shared by the components of a state during one step. INPUT_EDITOR is raised in
/// every step in which the editor or the console is open over the game: the game's own keys, and its
/// clicks in the scene, are not the game's then.
enum InputConsumed { INPUT_KEYBOARD = 1, INPUT_MOUSE = 2, INPUT_WHEEL = 4, INPUT_EDITOR = 32 };

/// One unit of application behaviour held by one or more states.
class GameStateComponent {
	friend class GameState;
	friend class GameStateManager;
	public:
	GameStateComponent(int updateOrder = 0, int drawOrder = 0, int persistent = 0);
	virtual ~GameStateComponent() {}
	virtual void enter() {}
	virtual void leave() {}
	virtual void update() = 0;
	virtual void draw() = 0;
	virtual void resize(const Point& size) { (void)size; }
	virtual void focus(bool gained) { (void)gained; }
	/// Asked before the program ends (a close request, or GameStateManager::requestQuit): false keeps it
	/// running, and the component ends it later itself (a question to answer first, say)
	virtual bool quitRequested() { return true; }
	/// The program ends on a signal (SIGTERM, SIGINT, SIGHUP) without asking anyone: work not saved is
	/// written where it can be recovered, never over what it came from, and nothing more is asked
	virtual void saveForRecovery() {}

	void consumeInput(int flags);
	bool isInputConsumed(int flags) const;
	GameState* getState() const { return m_state; }
	int getUpdateOrder() const { return m_updateOrder; }
	int getDrawOrder() const { return m_drawOrder; }
	int isPersistent() const { return m_persistent; }
	int getReferenceCount() const { return m_references; }

	protected:
	GameState* m_state;
	int m_persistent;
	int m_references;
	int m_updateOrder;
	int m_drawOrder;
};

/// A state is a component that holds components, sorted by update order and by draw order.
class GameState : public GameStateComponent {
	friend class GameStateManager;
	public:
	GameState(bool keepAlive = false);
	~GameState() override;
	void update() override {}
	void draw() override {}

	void addComponent(GameStateComponent* component);
	void removeComponent(GameStateComponent* component);
	template<class T> T* getComponent() const {
		for(GameStateComponent* c : m_update) if(T* t = dynamic_cast<T*>(c)) return t;
		return nullptr;
	}
	void updateComponents();
	void drawComponents();
	/// Makes the state the next state of the manager; null ends the application after this step.
	void changeState(GameState* next);
	GameState* getPreviousState() const;
	GameStateManager* getManager() const { return m_manager; }
	const std::vector<GameStateComponent*>& getUpdateList() const { return m_update; }
	const std::vector<GameStateComponent*>& getDrawList() const { return m_draw; }
	bool isAutoDelete() const { return m_autoDelete; }

	protected:
	friend class GameStateComponent;
	GameStateManager* m_manager;
	int m_inputConsumed;
	std::vector<GameStateComponent*> m_update;
	std::vector<GameStateComponent*> m_draw;
	bool m_autoDelete;
};

/// Holds the current, next and previous state and switches between steps.
class GameStateManager {
	friend class GameState;
	public:
	GameStateManager();
	void setNext(GameState* state);
	void clearNext() { m_next = nullptr; }
	/// Asks the components of the current state whether the program may end; when all agree no state
	/// follows this one, so the main loop ends after this step, and true is returned
	bool requestQuit();
	/// Tells each component of the current state to save what it holds for recovery
	void saveForRecovery();
	void update();
	void draw();
	void resize(const Point& size);
	void focus(bool gained);
	GameState* getCurrent() const { return m_current; }
	GameState* getNext() const { return m_next; }
	GameState* getPrevious() const { return m_previous; }

	private:
	GameState* m_current;
	GameState* m_next;
	GameState* m_previous;
};

}
