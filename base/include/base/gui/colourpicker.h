#pragma once

#include <base/gui/widget.h>
#include <base/colour.h>

namespace gui { class Icon; class IconList; }

/// Chooses an RGBA colour: a hue and saturation wheel, a brightness bar and an alpha bar over a
/// checkerboard, each with a marker. Made of icons showing cells of one generated image, so it
/// needs no skin.
class ColourPicker : public gui::Widget {
	WIDGET_TYPE(ColourPicker, gui::Widget)
	public:
	Delegate<void(const Colour&)> eventChanged;

	ColourPicker(const Rect& rect, gui::Skin* skin);

	/// Builds the icons on first use; the properties are not read
	void initialise(gui::Root* root, const gui::PropertyMap& properties) override;

	/// Fires no event
	void setColour(const Colour& colour);
	const Colour& getColour() const { return m_colour; }

	/// Draws the picker image of that size, adds it to the root's renderer and registers its icon
	/// list with the root as "colourpicker"
	static gui::IconList* createIconList(gui::Root* root, int size);
	/// RGBA bytes of the picker image: width size + 3 x size / 8, height size
	static void drawImage(int size, unsigned char* pixels);
	/// Six-sector conversion; hue and saturation 0..1
	static Colour fromHSV(float hue, float saturation, float value, float alpha = 1);
	/// Hue 0..1, saturation and value of a colour; greys have hue 0
	static void toHSV(const Colour& colour, float& hue, float& saturation, float& value);

	protected:
	void pickWheel(gui::Widget* w, const Point& p, int);
	void pickValue(gui::Widget* w, const Point& p, int);
	void pickAlpha(gui::Widget* w, const Point& p, int);
	bool leftHeld() const;
	void changed();

	Colour m_colour;
	gui::Icon* m_wheel;
	gui::Icon* m_value;
	gui::Icon* m_alpha;
	gui::Icon* m_wheelMarker;
	gui::Icon* m_valueMarker;
	gui::Icon* m_alphaMarker;
};
