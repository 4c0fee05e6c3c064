#pragma once

#include <base/gui/widget.h>
#include <base/point.h>
#include <base/vec.h>
#include <vector>

class World;
namespace gui { class ScaleBox; }

/// One coastline of the chart, drawn as a closed line in map units
class MapIsland : public gui::Widget {
	public:
	WIDGET_TYPE(MapIsland, gui::Widget)
	public:
	MapIsland(const Rect& rect, gui::Skin* skin) : Widget(rect, skin) {}
	void draw() override;
	std::vector<Point> points;
};

/// The chart of the archipelago: coastlines, towns with their names and the player's marker in a
/// scale box that zooms about the mouse and drags with a held button.
class Map {
	public:
	Map(World* world, gui::Widget* panel);
	Map(const Map&) = delete;
	Map& operator=(const Map&) = delete;

	void setVisible(bool visible);
	bool isVisible() const;
	void setPlayerPosition(const vec3& p);
	/// Turns the ship's marker (when it is an image) to her heading, radians about +y
	void setPlayerHeading(float heading);
	void centreOn(const vec3& p);
	void zoom(int notches);
	void dragTo(const vec2& mapPosition, bool held);

	gui::ScaleBox* getScaleBox() const { return m_box; }
	gui::Widget* getMarker() const { return m_marker; }
	const Point& getOffset() const { return m_offset; }
	vec2 getMousePosition() const;

	private:
	void shift(const vec2& delta);

	gui::Widget* m_panel;
	gui::Widget* m_marker;
	gui::ScaleBox* m_box;
	Point m_offset;	// m_pan rounded: where the widgets are
	vec2 m_pan;
	vec2 m_dragAnchor;
};
