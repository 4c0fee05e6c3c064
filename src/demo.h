#pragma once

#include <base/gamestate.h>
#include <base/string.h>
#include <base/script/variable.h>
#include <base/vec.h>
#include "object.h"
#include "pointersteering.h"
#include <deque>

namespace base { class Input; class OrbitCamera; class Camera; class Scene; class SceneComponent; }
namespace gui { class Root; class Image; }
class World;
class Ship;
class Island;
class Ocean;
class Map;
class InventoryUI;
class ReflectionCamera;
class Spawner;

/// The game: title screen, sailing, trading and the three endings; restarts by replacing itself
/// with a fresh game on the same data and GUI.
class Demo : public base::GameState {
	public:
	enum State { TITLE = 0, PLAYING = 1, SUNK = 2, STARVED = 3, ESCAPED = 4 };

	/// The GUI layout the program loads into the root the game is given
	static constexpr const char* GUI_FILE = "data/gui.xml";
	/// Characters of names on one line of the list "goto" gives of the towns a start names: well inside
	/// the console of the smallest window
	static constexpr size_t GOTO_LIST_WIDTH = 60;

	Demo(script::Variable& data, gui::Root* gui);
	~Demo() override;
	Demo(const Demo&) = delete;
	Demo& operator=(const Demo&) = delete;

	void enter() override { begin(); }
	void begin();
	void update() override;
	void resize(const Point& size) override;

	void setState(int state, const char* text = nullptr);
	int getState() const { return m_state; }
	bool isPlayable() const { return m_playable; }
	/// The game cannot start because the GUI lacks its screens or its file is damaged: the console,
	/// drawn without them, is opened on the reason, and Escape there ends the program
	bool lacksScreens() const { return m_lacksScreens; }
	/// What keeps the GUI from showing a voyage: its first missing screen or figure ("<path> does not
	/// define ..."), else damage in the file it was read from ("<path> is damaged: ..."); empty when
	/// nothing is wrong. The problem, when given, is set to what is wrong with the file beside a
	/// missing screen as a phrase that follows its name ("is empty"), or cleared
	static base::String findMissingScreen(gui::Root* gui, const char* path, base::String* problem = nullptr);
	void setZoom(float distance);
	void updateTrading(const vec3& position, float range);
	void spawnShips(float dt);
	void refreshHud();
	void repair();
	void give(const char* name);
	/// Console "goto": the ship lies still off the named town's harbour (the nearest town without a name)
	void sailTo(const char* name);
	/// The player's hold eats crew + 1 food; starving when there was none
	void newDay(int day);
	/// Asks for a fresh game; several requests in one step still build one
	bool restart();

	Ship* getPlayer() const { return m_player; }
	World* getWorld() const { return m_world; }
	Map* getMap() const { return m_map; }
	InventoryUI* getInventoryPanel() const { return m_inventoryPanel; }
	InventoryUI* getTradePanel() const { return m_tradePanel; }
	Object* getTradePartner() const { return m_tradePartner.get(); }
	float getDayTime() const { return m_dayTime; }
	void setDayTime(float days) { m_dayTime = days; }
	float getEscapeLine() const { return m_escapeLine; }
	base::OrbitCamera* getCamera() const { return m_camera; }
	ReflectionCamera* getReflectionCamera() const { return m_reflectionCamera; }
	/// Runs the rules of one playing step without reading input (for tests and the benchmark)
	void step(float dt);
	static int restartCount() { return s_restarts; }

	/// HUD colour of a value: red below the first threshold, yellow below the second, else white
	static int hudColour(int value, int red, int yellow);
	static int foodDays(int food, int crew) { return food / (crew + 1); }
	static void resetClock() { s_lastDay = 0; s_lastHullSet = false; }
	/// The player's ship takes the name, in this game and the next ones; an empty name gives back the
	/// definition's
	void nameShip(const char* name);
	static const char* getShipName() { return s_shipName.str(); }

	private:
	void loadDataFile(const char* path);
	void buildArchipelago();
	void dropPartner();
	/// Heads the help window with the ship's name
	void showShipName();
	/// Steers and fires by the keys and the pointer
	void helm(base::Input* input, bool keyboard, bool clicks, const Point& size, float dt);
	/// Keeps the game on its title, saying why on standard output and in the instructions' box
	void refuse(const base::String& reason);
	/// The same without the line, which is printed elsewhere
	void showRefusal(const base::String& reason);

	gui::Root* m_gui;
	script::Variable m_data;
	base::OrbitCamera* m_camera;
	ReflectionCamera* m_reflectionCamera;
	base::Scene* m_scene;
	World* m_world;
	float m_dayTime;
	int m_state;
	Ship* m_player;
	InventoryUI* m_inventoryPanel;
	InventoryUI* m_tradePanel;
	ObjectRef<Object> m_tradePartner;
	bool m_hasPartner;
	gui::Image* m_clockHand;
	Ocean* m_ocean;
	Map* m_map;
	Spawner* m_spawner;
	vec2 m_viewCorners[4];
	bool m_freeCamera;
	bool m_panelWasOpen;
	float m_escapeLine;
	PointerSteering m_pointer;
	float m_gameTime;
	/// Game time at which the voyage ended
	float m_endedAt;
	bool m_restarting;
	unsigned m_staleButtons;
	/// The player's ship is defined: without it the game stays on its title screen
	bool m_playable;
	bool m_lacksScreens;
	base::String m_missingScreen;
	base::String m_screenProblem;
	std::deque<Island*> m_treeQueue;

	static int s_lastDay;
	static float s_lastHull;
	static bool s_lastHullSet;
	static int s_restarts;
	static base::String s_shipName;
};
