#include "map.h"
#include "island.h"
#include "town.h"
#include "world.h"
#include <base/gui/image.h>
#include <base/gui/label.h>
#include <base/gui/renderer.h>
#include <base/gui/root.h>
#include <base/gui/scalebox.h>
#include <cmath>

void MapIsland::draw() {
	if(!isVisible() || !m_root || !m_root->getRenderer() || points.empty()) return;
	const Rect& r = getRect();
	if(r.x + r.width < 0 || r.y + r.height < 0) return;
	if(Widget* parent = getParent()) {
		float scale = 1;
		if(gui::ScaleBox* box = parent->cast<gui::ScaleBox>()) scale = box->getScale();
		if(r.x > parent->getSize().x / scale || r.y > parent->getSize().y / scale) return;
	}
	unsigned colour = getColour();
	m_root->getRenderer()->drawLine((int)points.size(), points.data(), 3, r.position(), colour);
}

Map::Map(World* world, gui::Widget* panel) : m_panel(panel), m_marker(nullptr), m_box(nullptr) {
	if(!panel) return;
	m_marker = panel->findWidget("marker");
	m_box = panel->getWidgetCount() ? panel->getWidget(0u)->cast<gui::ScaleBox>() : nullptr;
	panel->setVisible(false);
	if(!m_box) return;
	if(m_marker) m_marker->removeFromParent();
	m_box->deleteChildren();
	if(m_marker) m_box->add(m_marker, 0u);
	gui::Root* root = panel->getRoot();
	for(Object* object : world->getObjects()) {
		if(Island* island = object->asIsland()) {
			for(const Island::Polygon& polygon : island->getCoastlines()) {
				MapIsland* outline = new MapIsland(Rect(), nullptr);
				float w = 0, h = 0;
				for(const vec2& p : polygon) {
					Point q((int)(p.x + 0.5f), (int)(p.y + 0.5f));
					if(outline->points.empty() || !(q == outline->points.back())) outline->points.push_back(q);
					w = fmaxf(w, p.x);
					h = fmaxf(h, p.y);
				}
				if(outline->points.size() < 3) {
					delete outline;
					continue;
				}
				outline->points.push_back(Point((int)polygon[0].x, (int)polygon[0].y));
				const vec3& at = island->getPosition();
				outline->setRect((int)at.x, (int)at.z, (int)w, (int)h);
				outline->setTangible(0);
				outline->setColour(0x806010, 1);
				m_box->add(outline);
			}
		} else if(Town* town = object->asTown()) {
			gui::Widget* marker = root ? root->createWidget("townmarker", nullptr, nullptr, false) : nullptr;
			if(!marker) continue;
			if(gui::Label* text = marker->getTemplateWidget<gui::Label>("_text")) text->setCaption(town->getName());
			const vec3& p = town->getPosition();
			marker->setPosition((int)(p.x - marker->getSize().x / 2), (int)(p.z - 32));
			// Like the coasts, a town lets a drag that starts on its name move the chart
			marker->setTangible(0);
			m_box->add(marker);
		}
	}
	// The ship is drawn over the coasts and town markers it sails past
	if(m_marker) m_marker->raise();
	m_box->eventMouseWheel.bind([this](gui::Widget*, int delta) { zoom(delta); });
	m_box->eventMouseDown.bind([this](gui::Widget*, const Point&, int) { m_dragAnchor = getMousePosition(); });
	m_box->eventMouseMove.bind([this](gui::Widget*, const Point&, int buttons) { dragTo(getMousePosition(), buttons != 0); });
}

void Map::setVisible(bool visible) {
	if(!m_panel) return;
	m_panel->setVisible(visible);
	// Opened beside a town, the chart comes over the trading panels rather than under them
	if(visible) m_panel->raise();
}

bool Map::isVisible() const { return m_panel && m_panel->isVisible(); }

vec2 Map::getMousePosition() const {
	if(!m_panel || !m_box || !m_panel->getRoot()) return vec2();
	Point mouse = m_panel->getRoot()->getMousePosition();
	Point client = m_box->getAbsolutePosition();
	float scale = m_box->getScale();
	return vec2((mouse.x - client.x) / scale, (mouse.y - client.y) / scale);
}

void Map::shift(const vec2& delta) {
	if(!m_box) return;
	// Widgets sit on whole map units: the pan is kept exact and they follow its rounding, so
	// many small steps do not add up their rounding errors
	m_pan += delta;
	Point offset((int)floorf(m_pan.x + 0.5f), (int)floorf(m_pan.y + 0.5f));
	Point step = offset - m_offset;
	if(step.x == 0 && step.y == 0) return;
	// The chart lies in the box's client, not among the box's own parts
	for(gui::Widget* child : *m_box) child->setPosition(child->getPosition() + step);
	m_offset = offset;
}

void Map::zoom(int notches) {
	if(!m_box) return;
	vec2 before = getMousePosition();
	float scale = (1 + notches * 0.05f) * m_box->getScale();
	m_box->setScale(scale < 0.2f ? 0.2f : scale > 4 ? 4 : scale);
	vec2 after = getMousePosition();
	shift(after - before);
}

void Map::dragTo(const vec2& current, bool held) {
	if(held) shift(current - m_dragAnchor);
	m_dragAnchor = current;
}

void Map::setPlayerPosition(const vec3& p) {
	if(!m_marker) return;
	m_marker->setPosition((int)(m_offset.x + p.x - m_marker->getSize().x / 2), (int)(m_offset.y + p.z - m_marker->getSize().y / 2));
}

void Map::setPlayerHeading(float heading) {
	// The picture's bow points up the chart, toward -z; heading 0 faces +z, down the chart
	if(gui::Image* image = m_marker ? m_marker->cast<gui::Image>() : nullptr) image->setAngle(3.14159265f - heading);
}

void Map::centreOn(const vec3& p) {
	if(!m_panel || !m_box) return;
	float scale = m_box->getScale();
	vec2 half(m_panel->getSize().x / 2 / scale, m_panel->getSize().y / 2 / scale);
	shift(vec2(half.x - p.x, half.y - p.z) - m_pan);
}
