#include "demo.h"
#include "datafile.h"
#include "inventory.h"
#include "inventoryui.h"
#include "island.h"
#include "map.h"
#include "ocean.h"
#include "particles.h"
#include "reflectioncamera.h"
#include "ship.h"
#include "spawner.h"
#include "town.h"
#include "townnames.h"
#include "world.h"
#include <base/camera.h>
#include <base/cameracontrol.h>
#include <base/compositorchain.h>
#include <base/console.h>
#include <base/file.h>
#include <base/filestamp.h>
#include <base/consolecomponent.h>
#include <base/game.h>
#include <base/input.h>
#include <base/print.h>
#include <base/particle/manager.h>
#include <base/random.h>
#include <base/resources.h>
#include <base/scene.h>
#include <base/scenecomponent.h>
#include <base/utf8.h>
#include <base/gui/button.h>
#include <base/gui/image.h>
#include <base/gui/label.h>
#include <base/gui/root.h>
#include <base/gui/window.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <cerrno>
#include <vector>

int Demo::s_lastDay = 0;
float Demo::s_lastHull = 0;
bool Demo::s_lastHullSet = false;
int Demo::s_restarts = 0;
base::String Demo::s_shipName;

namespace {

const script::Variable& item(const char* name) { return Inventory::getItemTable().get(name); }

void setVisible(gui::Root* gui, const char* name, bool visible) {
	if(gui::Widget* w = gui ? gui->getWidget<gui::Widget>(name) : nullptr) w->setVisible(visible);
}

void setLabel(gui::Root* gui, const char* name, const char* text, int colour = -1) {
	gui::Label* label = gui ? gui->getWidget<gui::Label>(name) : nullptr;
	if(!label) return;
	label->setCaption(text);
	if(colour >= 0) label->setColour(colour, 1);
}

bool onPlane(const Ray& ray, vec2& hit) {
	if(fabsf(ray.direction.y) < 1e-6f) return false;
	float t = -ray.origin.y / ray.direction.y;
	hit = vec2(ray.origin.x + ray.direction.x * t, ray.origin.z + ray.direction.z * t);
	return t > 0;
}

// The items "give" takes, each key with the name the hold shows when that differs, a few to a line:
// the console does not wrap its lines
void listItems(const script::Variable& items) {
	base::String line;
	for(script::Variable::iterator i = items.begin(); i != items.end(); ++i) {
		if(!i->name || !i->value->isObject()) continue;
		const char* shown = i->value->get("name").getString();
		// Keys and names from data/, written out as the line is made; a long name is cut at 32 bytes
		base::String entry = shown && *shown && strcasecmp(shown, i->name) != 0
		                         ? base::composeLine("%s (%s)", base::Name(i->name), base::Name(base::String(shown, base::cutUtf8(shown, strlen(shown), 32))))
		                         : base::printableName(i->name);
		if(!line.empty() && line.length() + entry.length() > 75) {
			base::print("  %s,\n", base::Plain(line));
			line = base::String();
		}
		line = line.empty() ? entry : line + ", " + entry;
	}
	base::print("  %s\n", base::Plain(line.empty() ? "(there are no items)" : line.str()));
}

// What the sunk banner says under its title: what took the last of her hull
base::String sinking(const Ship* ship) {
	const char* again = "Click to try again.";
	switch(ship ? ship->getDamageCause() : Ship::NO_CAUSE) {
	case Ship::GUNS:
		if(ship->getDamagedBy()[0]) return base::String::format("The guns of the %s sank her. %s", ship->getDamagedBy(), again);
		return base::String::format("Cannon fire sank her. %s", again);
	case Ship::GROUND: return base::String::format("She broke up aground. %s", again);
	case Ship::SHIPS: return base::String::format("She broke up against another ship. %s", again);
	default: return base::String::format("Your ship went down. %s", again);
	}
}

}

Demo::Demo(script::Variable& data, gui::Root* gui)
    : GameState(false), m_gui(gui), m_data(data), m_camera(nullptr), m_reflectionCamera(nullptr), m_scene(nullptr), m_world(nullptr),
      m_dayTime(0), m_state(PLAYING), m_player(nullptr), m_inventoryPanel(nullptr), m_tradePanel(nullptr), m_hasPartner(false),
      m_clockHand(nullptr), m_ocean(nullptr), m_map(nullptr), m_spawner(nullptr), m_freeCamera(false), m_panelWasOpen(false),
      m_escapeLine(0), m_gameTime(0), m_endedAt(0), m_restarting(false), m_staleButtons(0), m_playable(true), m_lacksScreens(false) {
	m_scene = new base::Scene();
	m_camera = new base::OrbitCamera(90, 0, 0.1f, 200);
	m_camera->setDistanceLimits(3, 38);
	m_camera->setZoom(0.2f, 0.2f);
	m_camera->setActions(-1, -1, -1, -1, -1, -1, 7);
	m_reflectionCamera = new ReflectionCamera(90, (float)base::Game::getWidth() / (base::Game::getHeight() > 0 ? base::Game::getHeight() : 1), 0.1f, 200);
	base::Resources* hub = base::Resources::getInstance();
	base::SceneComponent* view = new base::SceneComponent(m_scene, m_camera, hub ? hub->graphs.getExisting("Main") : nullptr);
	if(view->getCompositor()) view->getCompositor()->setCamera("reflect", m_reflectionCamera);
	addComponent(view);

	setZoom(38);
	Point size = base::Game::getSize();
	if(size.x < 1 || size.y < 1) size = Point(948, 533);
	m_camera->setAspect((float)size.x / size.y);
	m_camera->setTarget(vec3());
	m_camera->update(0);
	m_camera->updateFrustum();
	const Point corners[4] = { Point(0, 0), Point(size.x, 0), size, Point(0, size.y) };
	for(int i = 0; i < 4; ++i) {
		vec2 hit;
		if(onPlane(m_camera->getRay(corners[i], size), hit)) m_viewCorners[i] = hit - vec2(m_camera->getTarget().x, m_camera->getTarget().z);
	}
	setZoom(24);

	// Without the player's ship or the goods the rules count there is no game: it would start with an
	// empty hold or HUD and starve at once. The title says which file lacks what, and why when the file
	// is damaged.
	static const char* const files[] = { "data/items.def", "data/ships.def" };
	struct Required { int file; const char* path; const char* role; };
	static const Required required[] = {
		{ 0, "items.food", "the crew's provisions" },
		{ 0, "items.crew", "the ship's crew" },
		{ 0, "items.ammo", "the guns' shot" },
		{ 0, "items.cannon", "the ship's guns" },
		{ 0, "items.goods", "the towns' goods" },
		{ 1, "ships.pirate", "the player's ship" },
	};
	base::String problems[2];
	for(int f = 0; f < 2; ++f) ::loadDataFile(m_data, files[f], &problems[f]);
	for(const Required& r : required) {
		if(m_data.find(r.path).isObject()) continue;
		const base::String& problem = problems[r.file];
		base::String reason = base::String::format("%s does not define \"%s\", %s", files[r.file], r.path, r.role);
		if(!problem.empty()) reason = base::String::format("%s (the file %s)", reason.str(), problem.str());
		refuse(reason);
		break;
	}
	// Without its screens the voyage would run unseen: no title, no figures, no ending
	// (said as the game begins, after what the rest of the program prints while it is built)
	m_missingScreen = gui ? findMissingScreen(gui, GUI_FILE, &m_screenProblem) : base::String();
	m_lacksScreens = !m_missingScreen.empty();
	if(m_lacksScreens) {
		// What of the title there is says it too
		if(m_screenProblem.empty()) showRefusal(m_missingScreen);
		else showRefusal(base::String::format("%s (the file %s)", m_missingScreen.str(), m_screenProblem.str()));
	}
	m_world = new World(m_data, m_scene->getRoot());
	m_player = new Ship(m_data["ships"]["pirate"]);
	if(!s_shipName.empty()) m_player->setName(s_shipName);
	showShipName();
	m_world->addObject(m_player);
	m_ocean = new Ocean(400, 128);
	m_scene->getRoot()->addChild(m_ocean);
	loadTownNames("data/towns.def");
	buildArchipelago();
	m_world->processEvents();
	// Without the tree model every island would ask for it again, one a step
	if(hub && !hub->models.get("trees.qmf")) m_treeQueue.clear();
	m_map = new Map(m_world, gui ? gui->getWidget<gui::Widget>("map") : nullptr);
	m_data["wind"] = vec2(10, 0);

	// Moved west off any land, every island checked again after each move; then the bow turned from
	// east, by up to a quarter turn, toward the first heading with 120 units of open water ahead (six
	// seconds at full sail: a coast nearer would grind the hull at once), else moved further west
	vec3 start(75, 0, 240);
	float heading = m_world->findClearStart(start, 1.5707963f, vec3(-10, 0, 0), 120, 5);
	m_player->setPosition(start);
	m_player->setHeading(heading);
	m_player->stop();
	Inventory::setItemTable(m_data.get("items"));
	if(!m_data.get("items").has("treasure")) m_data["items"]["treasure"].makeObject();
	Inventory::setGoldItem(m_data.get("items").get("treasure"));
	m_player->createHold();

	m_tradePanel = new InventoryUI(gui ? gui->getWidget<gui::Widget>("trade") : nullptr);
	m_inventoryPanel = new InventoryUI(gui ? gui->getWidget<gui::Widget>("inventory") : nullptr);
	m_inventoryPanel->link(m_tradePanel);
	m_inventoryPanel->show(m_player->getInventory());
	m_inventoryPanel->hide();
	m_tradePanel->hide();
	m_player->getInventory()->changed.bind(this, &Demo::refreshHud);
	if(gui::Button* button = gui ? gui->getWidget<gui::Button>("repair") : nullptr) button->eventPressed.bind([this](gui::Button*) { repair(); });
	if(gui::Button* button = gui ? gui->getWidget<gui::Button>("setsail") : nullptr) button->eventPressed.bind([this](gui::Button*) {
		if(m_state == TITLE) setState(PLAYING);
	});
	// An ending's banner says to click and has nothing of its own to click: a click on its words goes
	// through to the game, as one on the sea beside it does. So does one on the title's words, which
	// sets sail; its "Set sail" button stays a button
	for(const char* banner : { "sunk", "starved", "escaped", "title" }) {
		if(gui::Widget* w = gui ? gui->getWidget<gui::Widget>(banner) : nullptr) w->setTangible(0);
	}
	if(gui::Widget* w = gui ? gui->getWidget<gui::Widget>("instructions") : nullptr) w->setTangible(2);
	m_clockHand = gui ? gui->getWidget<gui::Image>("hand") : nullptr;
	if(m_clockHand) m_clockHand->setAngle(0);
	m_spawner = new Spawner();
	m_spawner->setViewCorners(m_viewCorners);
	m_reflectionCamera->follow(*m_camera, m_camera->getTarget());
}

Demo::~Demo() {
	if(m_player && m_player->getInventory()) m_player->getInventory()->changed = Delegate<void()>();
	if(m_inventoryPanel) m_inventoryPanel->hide();
	if(m_tradePanel) m_tradePanel->hide();
	delete m_spawner;
	// Ships spawned this step wait in the world's queue; once added they go with the scene
	if(m_world) m_world->processEvents();
	delete m_world;
	delete m_camera;
	delete m_reflectionCamera;
	delete m_scene;
	delete m_map;
	delete m_inventoryPanel;
	delete m_tradePanel;
}

void Demo::loadDataFile(const char* path) { ::loadDataFile(m_data, path); }

void Demo::buildArchipelago() {
	const int columns = 10, rows = 4;
	const float width = 150, depth = 120;
	m_escapeLine = columns * width + 100;
	std::vector<const Island*> islands;
	std::vector<std::pair<Island*, Town*>> towns;
	for(int row = 0; row < rows; ++row) {
		for(int column = 0; column < columns; ++column) {
			if(base::random() % 8 <= 3) continue;
			float x = column * width, z = row * depth + 60.0f * (column & 1);
			Island* island = new Island(BoundingBox2D(x, z, x + width, z + depth), base::random());
			m_world->addObject(island);
			islands.push_back(island);
			if(Town* town = island->createTown()) {
				towns.push_back(std::make_pair(island, town));
				m_world->addObject(town);
				// A game that cannot start has said why once; every town would say it again
				if(m_playable) town->setGoods(m_data.find("items.goods"));
			}
			m_treeQueue.push_back(island);
		}
	}
	// A town facing the next island across a narrow sound, or beside its headland, moves to a coast of
	// its own island with open sea, now that every island is there (the draws above stay as they were)
	for(const std::pair<Island*, Town*>& t : towns) t.first->openTownSite(t.second, islands);
}

void Demo::refuse(const base::String& reason) {
	base::print("Error: %s; the game cannot start\n", base::Plain(reason));
	showRefusal(reason);
}

void Demo::showRefusal(const base::String& reason) {
	setLabel(m_gui, "instructiontext", base::String::format("The game cannot start: %s.\n\nPress Escape to quit.", reason.str()));
	setVisible(m_gui, "setsail", false);
	m_playable = false;
}

base::String Demo::findMissingScreen(gui::Root* gui, const char* path, base::String* problem) {
	struct Screen { const char* name; const char* role; };
	static const Screen screens[] = {
		{ "title", "the title screen" },
		{ "hud", "the ship's figures" },
		{ "hull", "the hull's figure" },
		{ "food", "the food's figure" },
		{ "sunk", "the ending when sunk" },
		{ "starved", "the ending when starved" },
		{ "escaped", "the ending on escape" },
	};
	if(problem) *problem = base::String();
	const Screen* missing = nullptr;
	for(const Screen& s : screens) {
		if(!gui || !gui->getWidget<gui::Widget>(s.name)) {
			missing = &s;
			break;
		}
	}
	// A file read only in part is damaged though every screen is there: what came after the damage,
	// a figure or a window, would be missing unseen
	int damagedLine = gui ? gui->getDamagedLine(path) : 0;
	if(!missing && !damagedLine) return base::String();
	// The XML reader has said what it met, among other lines; this says it again in short. A file
	// that is no regular one is not opened again, which would say so once more
	base::String fault;
	base::FileStamp info;
	if(!base::FileStamp::read(path, info, true)) fault = fileFault::unreadable(strerror(errno));
	else if(!info.regular) fault = fileFault::unreadable("not a regular file");
	else if(info.size == 0) fault = fileFault::empty();
	// The XML reader has named it and the bound, and it is not read here either
	else if(info.size > base::File::XML_BYTES) fault = fileFault::tooLarge(base::File::XML_BYTES);
	else {
		base::File file(path, base::File::READ_ALL, false, base::File::XML_BYTES);
		if(!file.data()) fault = fileFault::unreadable(file.reason());
		else if(file.zeroByteLine() >= 0) fault = fileFault::notText(file.zeroByteLine());
	}
	if(fault.empty() && damagedLine) fault = fileFault::stopsAt(damagedLine);
	if(!missing) return base::String::format("%s %s", path, fault.str());
	if(problem) *problem = fault;
	return base::String::format("%s does not define \"%s\", %s", path, missing->name, missing->role);
}

void Demo::begin() {
	setState(TITLE);
	if(m_player && m_player->getInventory()) m_player->getInventory()->notifyChanged();
	if(base::ConsoleComponent* console = getComponent<base::ConsoleComponent>()) {
		if(console->getConsole()) {
			Delegate<void(const char*)> command;
			command.bind(this, &Demo::give);
			console->getConsole()->addFunction("give", script::VariableName("items"), "Spawn an item", command);
			Delegate<void(const char*)> harbour;
			harbour.bind(this, &Demo::sailTo);
			console->getConsole()->addFunction("goto", "Move the ship to a town's harbour, the nearest without a name", harbour);
			// The console draws with a font of its own: without the GUI's screens it is where the reason shows
			if(m_lacksScreens) console->getConsole()->open();
		}
	}
	if(m_lacksScreens) {
		// Lines short enough for the console, which does not wrap them
		if(!m_screenProblem.empty()) base::print("Error: %s %s\n", base::Plain(GUI_FILE), base::Plain(m_screenProblem));
		base::print("Error: %s; the game cannot start\n", base::Plain(m_missingScreen));
		printf("Press Escape to quit\n");
	}
	m_restarting = false;
	// The click that ended the last game is still held: it must not start this one past its title
	base::Input* input = base::Game::getInput();
	m_staleButtons = input ? input->getMouse()->button : 0;
}

void Demo::resize(const Point& size) {
	GameState::resize(size);
	if(size.y > 0) m_reflectionCamera->setAspect((float)size.x / size.y);
}

void Demo::setState(int state, const char* text) {
	if(state == m_state) return;
	if(state == PLAYING && !m_playable && m_state == TITLE) return;
	setVisible(m_gui, "sunk", state == SUNK);
	setVisible(m_gui, "starved", state == STARVED);
	setVisible(m_gui, "escaped", state == ESCAPED);
	setVisible(m_gui, "wintext", state == ESCAPED);
	setVisible(m_gui, "title", state == TITLE);
	setVisible(m_gui, "instructions", state == TITLE);
	setVisible(m_gui, "hud", state == PLAYING);
	if(state == ESCAPED && text) setLabel(m_gui, "wintext", text);
	if(state == SUNK) setLabel(m_gui, "sunkhint", sinking(m_player).str());
	if(m_tradePanel) m_tradePanel->hide();
	// Nothing of the voyage stays over an end screen: the chart would hide the banner and take the click
	// that starts again
	if(state >= SUNK && m_inventoryPanel) m_inventoryPanel->hide();
	if(state >= SUNK && m_map) m_map->setVisible(false);
	if(state >= SUNK) {
		m_endedAt = m_gameTime;
		// In the console too, for whoever looks back on what happened
		base::print("The voyage ends: %s\n", base::Plain(state == SUNK ? "sunk" : state == STARVED ? "starved" : "escaped"));
	}
	m_state = state;
}

void Demo::setZoom(float distance) { m_camera->setOrbit(0, 0.8f + (1.2f - 0.8f) * (distance / 32), distance); }

int Demo::hudColour(int value, int red, int yellow) { return value < red ? 0xff0000 : value < yellow ? 0xffff00 : 0xffffff; }

void Demo::refreshHud() {
	if(!m_player || !m_player->getInventory()) return;
	Inventory* hold = m_player->getInventory();
	int crew = hold->getCount(item("crew")), food = hold->getCount(item("food"));
	int cannons = hold->getCount(item("cannon")), ammo = hold->getCount(item("ammo")), gold = hold->getGold();
	int hull = (int)fmaxf(0, m_player->getHull());
	int days = foodDays(food, crew);
	char text[64];
	snprintf(text, sizeof(text), "Hull %d%%", hull);
	setLabel(m_gui, "hull", text, hudColour(hull, 10, 50));
	snprintf(text, sizeof(text), "Gold: %d", gold);
	setLabel(m_gui, "gold", text, hudColour(gold, 0, 0));
	snprintf(text, sizeof(text), "Ammunition: %d", ammo);
	setLabel(m_gui, "ammo", text, hudColour(ammo, 5, 10));
	snprintf(text, sizeof(text), "Crew: %d", crew);
	setLabel(m_gui, "crew", text, hudColour(crew, 0, 0));
	snprintf(text, sizeof(text), days == 1 ? "Food: %d day" : "Food: %d days", days);
	setLabel(m_gui, "food", text, hudColour(days, 6, 11));
	m_player->setCrew(crew);
	m_player->showCannons(cannons);
}

void Demo::repair() {
	if(!m_player || !m_player->getInventory()) return;
	Inventory* hold = m_player->getInventory();
	int amount = (int)(100 - floorf(m_player->getHull()));
	int gold = hold->getGold();
	int paid = gold < amount ? gold : amount;
	if(paid > 0) {
		hold->removeGold(paid);
		m_player->repair(paid);
	}
	hold->notifyChanged();
	m_inventoryPanel->refresh();
	if(gui::Button* button = m_gui ? m_gui->getWidget<gui::Button>("repair") : nullptr) button->setVisible(false);
}

void Demo::give(const char* name) {
	const script::Variable& items = m_data.get("items");
	const char* wanted = name ? name : "";
	while(*wanted == ' ' || *wanted == '\t') ++wanted;
	int length = (int)strlen(wanted);
	while(length > 0 && (wanted[length - 1] == ' ' || wanted[length - 1] == '\t')) --length;
	if(length == 0) {
		printf("Usage: give <item>, by its key or by the name the hold shows:\n");
		listItems(items);
		return;
	}
	const base::String text(wanted, length);
	script::Variable chosen;
	if(!strchr(text, '.') && items.has(text) && items.get(text).isObject()) {
		chosen = items.get(text);
	} else {
		// The hold shows the item's name ("Provisions"), not its key ("food"); a name several items
		// share picks none of them
		base::String keys;
		int matches = 0;
		for(script::Variable::iterator i = items.begin(); i != items.end(); ++i) {
			const char* shown = i->name && i->value->isObject() ? i->value->get("name").getString() : nullptr;
			if(!shown || strcasecmp(shown, text) != 0) continue;
			if(++matches == 1) chosen = *i->value;
			keys = keys.empty() ? base::printableName(i->name) : keys + ", " + base::printableName(i->name);
		}
		// What was asked for is written out too: a script may pass a text from data/
		if(matches > 1) {
			base::print("Error: '%s' is the name of several items (%s); give one by its key\n", base::Name(text), base::Plain(keys));
			return;
		}
		if(matches == 0) {
			base::print("Error: no item named '%s'; give takes these, by key or by the name the hold shows:\n", base::Name(text));
			listItems(items);
			return;
		}
	}
	Inventory* hold = m_player ? m_player->getInventory() : nullptr;
	if(!hold) return;
	const char* shown = chosen.get("name").getString();
	const base::String called = shown && *shown ? base::String(shown) : text;
	const int before = hold->getCount(chosen);
	const int placed = hold->addItem(chosen);
	const int given = hold->getCount(chosen) - before;
	if(placed == Inventory::NONE) base::print("The hold has no room for %s\n", base::Name(text));
	else if(placed == Inventory::PART) base::print("Gave %d %s; the hold had no room for more\n", given, base::Name(called));
	else base::print("Gave %d %s\n", given, base::Name(called));
	hold->notifyChanged();
	m_inventoryPanel->refresh();
}

void Demo::nameShip(const char* name) {
	s_shipName = name && name[0] ? name : "";
	if(!m_player) return;
	m_player->setName(s_shipName.empty() ? m_player->getData().get("data").get("name").getString() : s_shipName.str());
	showShipName();
	base::print("You command the %s\n", base::Name(m_player->getName()));
}

void Demo::showShipName() {
	// The help window, where she is named, is headed with her name as her papers would be
	gui::Window* help = m_gui ? m_gui->getWidget<gui::Window>("help") : nullptr;
	const char* name = m_player ? m_player->getName() : nullptr;
	if(help && name && name[0]) help->setCaption(gui::Label::printable(help->getTemplateWidget<gui::Widget>("_caption"), name));
}

void Demo::sailTo(const char* name) {
	if(!m_player || !m_world) return;
	const char* wanted = name ? name : "";
	while(*wanted == ' ' || *wanted == '\t') ++wanted;
	// A name typed with a space after it still names the town
	int length = (int)strlen(wanted);
	while(length > 0 && (wanted[length - 1] == ' ' || wanted[length - 1] == '\t')) --length;
	Town* town = nullptr;
	float best = 1e30f;
	// The whole name, in any case, else the beginning of one town's name
	std::vector<Town*> begun;
	for(Object* object : m_world->getObjects()) {
		Town* t = object->asTown();
		if(!t) continue;
		if(length > 0) {
			if(strncasecmp(t->getName(), wanted, length) != 0) continue;
			if(t->getName()[length] == 0) {
				town = t;
				break;
			}
			begun.push_back(t);
			continue;
		}
		float d = (t->getPosition() - m_player->getPosition()).length();
		if(d < best) best = d, town = t;
	}
	if(!town && begun.size() == 1) town = begun[0];
	if(!town && begun.size() > 1) {
		// The console cuts a line at its right edge: the names follow on lines of their own, a few to a line
		base::print("Error: '%s' begins the names of several towns:\n", base::Name(base::String(wanted, length)));
		base::String line;
		for(size_t i = 0; i < begun.size(); ++i) {
			base::String name = base::printableName(begun[i]->getName()) + (i + 1 < begun.size() ? "," : "");
			if(!line.empty() && line.length() + 1 + name.length() > GOTO_LIST_WIDTH) {
				base::print("  %s\n", base::Plain(line));
				line = base::String();
			}
			line = line.empty() ? name : line + " " + name;
		}
		base::print("  %s\n", base::Plain(line));
		return;
	}
	if(!town) {
		if(length > 0) base::print("Error: no town named '%s'\n", base::Name(base::String(wanted, length)));
		else printf("Error: there is no town\n");
		return;
	}
	// Across the end of the pier, her side against it, lying along the coast
	vec3 sea = town->getOrientation() * vec3(0, 0, -1);
	vec3 along = town->getOrientation() * vec3(1, 0, 0);
	sea.y = along.y = 0;
	sea.normalise();
	m_player->setPosition(town->getPosition() + sea * 6);
	m_player->setHeading(atan2f(along.x, along.z));
	m_player->halt();
	base::print("The %s lies off %s\n", base::Name(m_player->getName()), base::Name(town->getName()));
}

void Demo::newDay(int day) {
	Inventory* hold = m_player->getInventory();
	if(hold->getCount(item("food")) == 0) setState(STARVED);
	s_lastDay = day;
	int crew = hold->getCount(item("crew"));
	hold->removeItem(item("food"), crew + 1);
	hold->notifyChanged();
	m_inventoryPanel->refresh();
	char text[32];
	snprintf(text, sizeof(text), "Day: %d", s_lastDay);
	setLabel(m_gui, "day", text);
}

bool Demo::restart() {
	if(m_restarting) return false;
	m_restarting = true;
	++s_restarts;
	changeState(new Demo(m_data, m_gui));
	return true;
}

void Demo::dropPartner() {
	m_tradePartner = nullptr;
	m_hasPartner = false;
	if(m_player) m_player->setTradeTown(nullptr);
	if(m_inventoryPanel && !m_panelWasOpen && m_player && m_player->getSpeed() > 0) m_inventoryPanel->hide();
	if(m_tradePanel) {
		m_tradePanel->hide();
		m_tradePanel->show(nullptr);
	}
}

void Demo::updateTrading(const vec3& position, float range) {
	float best = range * range;
	Object* candidate = nullptr;
	for(Object* object : m_world->getObjects()) {
		if(object == m_player) continue;
		Ship* ship = object->asShip();
		if(!object->asTown() && !(ship && ship->getHull() <= 0)) continue;
		vec3 d = object->getPosition() - position;
		float distance = d.x * d.x + d.y * d.y + d.z * d.z;
		if(distance < best) best = distance, candidate = object;
	}
	if(candidate) {
		if(candidate != m_tradePartner.get() || !m_hasPartner) {
			m_panelWasOpen = m_inventoryPanel->isVisible();
			if(Town* town = candidate->asTown()) {
				town->restock((int)m_dayTime);
				m_player->setTradeTown(town);
			}
			m_tradePanel->show(candidate->getInventory());
			m_inventoryPanel->show(m_player->getInventory());
			// Arriving, the shop comes before the chart: under it she would sail through the ring unaware
			if(m_map->isVisible()) m_map->setVisible(false);
			m_tradePartner = candidate;
			m_hasPartner = true;
		}
		if(candidate->asTown()) m_tradePanel->setRepair(100 - (int)floorf(m_player->getHull()));
	} else if(m_hasPartner) {
		dropPartner();
	}
}

void Demo::spawnShips(float dt) {
	m_spawner->update(*m_world, m_player, m_data.get("ships"), m_dayTime, m_escapeLine, dt);
}

void Demo::step(float dt) {
	m_dayTime = (float)((double)m_dayTime + 0.005);
	if(m_clockHand) m_clockHand->setAngle((m_dayTime - floorf(m_dayTime)) * 6.28318530717f);
	if((int)floorf(m_dayTime) != s_lastDay && m_player->getPosition().x < m_escapeLine) newDay((int)floorf(m_dayTime));
	updateTrading(m_player->getPosition(), 10);
	spawnShips(dt);
	if(!s_lastHullSet) s_lastHull = m_player->getHull(), s_lastHullSet = true;
	if(m_player->getHull() != s_lastHull) {
		m_player->getInventory()->notifyChanged();
		if(m_player->getHull() <= 0) setState(SUNK);
		s_lastHull = m_player->getHull();
	}
	if(m_player->getPosition().x > m_escapeLine) {
		char text[128];
		const int gold = m_player->getInventory()->getGold();
		snprintf(text, sizeof(text), gold == 1 ? "You escaped the navy with %d doubloon" : "You escaped the navy with %d doubloons", gold);
		setState(ESCAPED, text);
	}
}

void Demo::helm(base::Input* input, bool keyboard, bool clicks, const Point& size, float dt) {
	const base::Mouse* mouse = input->getMouse();
	vec2 steer;
	if(keyboard && !m_freeCamera) {
		if(input->isActionDown(0)) steer.y -= 1;
		if(input->isActionDown(1)) steer.y += 1;
		if(input->isActionDown(2)) steer.x -= 1;
		if(input->isActionDown(3)) steer.x += 1;
	}
	vec3 side = m_player->getOrientation() * vec3(1, 0, 0);
	PointerSteering::Step pointer;
	pointer.time = m_gameTime;
	pointer.free = clicks;
	pointer.freeCamera = m_freeCamera;
	pointer.keyboard = keyboard;
	pointer.fireKey = input->isActionDown(4);
	pointer.buttons = mouse->button;
	pointer.pressed = mouse->pressed == 1;
	pointer.released = mouse->released == 1;
	pointer.moved = mouse->dx || mouse->dy;
	pointer.offPress = mouse->getPosition() != mouse->getPressPosition();
	pointer.fromCentre = vec2((float)(mouse->x - size.x / 2), (float)(mouse->y - size.y / 2));
	vec2 hit;
	pointer.onSea = onPlane(m_camera->getRay(mouse->getPosition(), size), hit);
	pointer.toPointer = hit - vec2(m_player->getPosition().x, m_player->getPosition().z);
	pointer.heading = m_player->getHeading();
	pointer.keyTurn = steer.x != 0;
	PointerSteering::Order order = m_pointer.update(pointer);
	if(order.steer) m_player->setCourse(order.course, order.sail);
	else m_player->setCourse(order.course.isZero() ? vec2(side.x, side.z) * -steer.x : order.course, m_player->getSail() - steer.y * dt);
	if(order.fire) {
		Inventory* hold = m_player->getInventory();
		int ammo = hold->getCount(item("ammo"));
		if(ammo >= 1) {
			int shots = m_player->fire(nullptr, ammo);
			if(shots > 0) {
				hold->removeItem(item("ammo"), shots);
				hold->notifyChanged();
				m_inventoryPanel->refresh();
			}
		}
	}
}

void Demo::update() {
	base::Input* input = base::Game::getInput();
	const base::Mouse* mouse = input->getMouse();
	// Each step is one fixed step: the measured frame time would speed the world up on a slow frame, since a
	// slow frame also runs several steps
	const float dt = World::STEP;
	m_gameTime += dt;
	bool keyboard = !isInputConsumed(base::INPUT_KEYBOARD), mouseFree = !isInputConsumed(base::INPUT_MOUSE);
	// Over the editor (or the console) a press in the scene picks and drags with its tools: it never
	// steers, fires, sets sail or starts again. The view still zooms and turns under it
	bool clicks = mouseFree && !isInputConsumed(base::INPUT_EDITOR);
	Point size = base::Game::getSize();
	if(size.x < 1 || size.y < 1) size = Point(948, 533);

	if(!m_treeQueue.empty()) {
		m_treeQueue.front()->plantTrees();
		m_treeQueue.pop_front();
	}
	if(m_freeCamera) {
		m_camera->update(((mouse->button & 4) && mouseFree ? 2 : 0) | (keyboard ? 1 : 0) | (mouseFree ? 4 : 0));
	} else if(mouseFree) {
		m_camera->update(4);
		setZoom((m_camera->getPosition() - m_camera->getTarget()).length());
	}
	if(input->isActionPressed(5) && keyboard && m_state < SUNK) {
		m_map->setVisible(!m_map->isVisible());
		m_map->centreOn(m_player->getPosition());
	}
	if(input->isActionPressed(6) && keyboard && m_state < SUNK) {
		m_panelWasOpen = false;
		if(!m_inventoryPanel->isVisible()) {
			m_inventoryPanel->show(m_player->getInventory());
			if(m_tradePartner.get()) m_tradePanel->show(m_tradePartner->getInventory());
		} else {
			m_inventoryPanel->hide();
			m_tradePanel->hide();
		}
	}
	if(input->isKeyPressed(base::KEY_F) && keyboard) {
		m_freeCamera = !m_freeCamera;
		if(!m_freeCamera) m_camera->setOrbit(0, 1, 24);
		m_camera->setDistanceLimits(5, m_freeCamera ? 300 : 38);
		m_camera->setNearFar(0.5f, m_freeCamera ? 1000 : 200);
	}
	if(m_state == PLAYING) {
		helm(input, keyboard, clicks, size, dt);
		step(dt);
	}
	m_camera->updateFrustum();
	// What the view cannot see is not drawn: a town's buildings and a ship's cannons cost a draw apiece,
	// twice a frame. A box reaching as far below the sea as above it holds the reflection too.
	for(Object* object : m_world->getObjects()) {
		if(Island* island = object->asIsland()) island->setInView(m_camera->testBox(island->getBounds(), 126) != 0);
		else if(Town* town = object->asTown()) town->setInView(m_camera->testBox(town->getBounds(), 126) != 0);
		else if(Ship* ship = object->asShip()) {
			vec3 reach(ship->getReach(), ship->getReach(), ship->getReach());
			ship->setInView(m_camera->testBox(BoundingBox(ship->getPosition() - reach, ship->getPosition() + reach), 126) != 0);
		}
	}
	m_world->update(dt);
	// A looted ship sinks and goes: its hold must not stay on show
	if(m_hasPartner && !m_tradePartner.get()) dropPartner();
	Particles::getManager().update(dt, m_camera->getTransform().m);
	vec3 p = m_player->getPosition();
	p.y = 0;
	if(!m_freeCamera) m_camera->setTarget(p);
	m_ocean->follow(p);
	m_map->setPlayerPosition(p);
	m_map->setPlayerHeading(m_player->getHeading());
	// The mirror is placed after the view has moved with the ship, or the reflections would trail a step behind
	m_reflectionCamera->follow(*m_camera, m_camera->getTarget());

	m_staleButtons &= mouse->button;
	if(m_state == TITLE) {
		bool start = clicks && (mouse->button & ~m_staleButtons) != 0;
		// A tap shorter than a step counts too
		for(int a = 0; a <= 6 && keyboard && !start; ++a) start = input->isActionDown(a) || input->isActionPressed(a);
		// "Any key" means any but those with work of their own here: Escape quits, the function keys
		// open panels and the editor, the grave key the console; modifiers alone do nothing
		for(int k = 0; k < input->getKeyPressCount() && keyboard && !start; ++k) {
			int key = input->getKeyPresses()[k].key;
			start = key != base::KEY_NONE && key != base::KEY_ESC && key != base::KEY_GRAVE && (key < base::KEY_F1 || key > base::KEY_F12) &&
			        key < base::KEY_LSHIFT;
		}
		if(start) {
			setState(PLAYING);
			m_pointer.leaveTitle();
		}
	}
	// A click that ends a voyage, fired or steered a moment too late, must not hide its banner before it is seen:
	// only a press a second after the end starts again
	if(mouse->pressed == 1 && m_state >= SUNK && clicks && m_gameTime - m_endedAt >= 1.0f) restart();
	// Escape and R that a text box, the console or a question took are theirs: here they would throw the
	// voyage away or end the program. Over the editor they are not its keys, but the voyage under it
	// would go with them
	bool gameKeys = keyboard && !isInputConsumed(base::INPUT_EDITOR);
	// Without screens the console, open on the reason, holds the keyboard, and does nothing with Escape
	if(m_lacksScreens && m_state == TITLE && input->isKeyPressed(base::KEY_ESC)) {
		base::ConsoleComponent* console = getComponent<base::ConsoleComponent>();
		if(console && console->getConsole() && console->getConsole()->isOpen()) {
			// Ended as a close of the window ends it: unsaved work is asked about first
			if(base::GameStateManager* manager = getManager()) manager->requestQuit();
			return;
		}
	}
	if(input->isKeyPressed(base::KEY_R) && gameKeys) restart();
	if(input->isKeyPressed(base::KEY_ESC) && gameKeys) {
		// It closes what lies uppermost: the chart comes over the panels
		if(m_map->isVisible()) {
			m_map->setVisible(false);
		} else if(m_inventoryPanel->isVisible() || m_tradePanel->isVisible()) {
			m_tradePanel->hide();
			m_inventoryPanel->hide();
		} else if(m_state == TITLE) {
			// Ended as a close of the window ends it: unsaved work is asked about first
			if(base::GameStateManager* manager = getManager()) manager->requestQuit();
		} else {
			restart();
		}
	}
}
