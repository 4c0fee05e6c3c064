#pragma once

#include <base/gui/widget.h>
#include <base/particle/graph.h>
#include <base/delegate.h>

namespace editor {

/// A colour strip of a particle gradient with a marker line per key. Editable, it adds a key with
/// a left click beside the keys, selects and drags one with a left click on it and removes one with
/// the right button. Not editable, it is a swatch.
class GradientBox : public gui::Widget {
	WIDGET_TYPE(GradientBox, gui::Widget)
	public:
	Delegate<void(float, float)> eventRangeChanged;
	Delegate<void(GradientBox*, int)> eventKeySelected;
	Delegate<void(GradientBox*, int)> eventKeyChanged;

	GradientBox(const Rect& rect, gui::Skin* skin);

	void draw() override;
	void updateLayout() override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;

	/// Takes a copy; call updateRange and rebuildMarkers to show it
	void setGradient(const particle::Gradient& gradient) { m_gradient = gradient; }
	const particle::Gradient& getGradient() const { return m_gradient; }
	void setEditable(bool editable) { m_editable = editable; }
	bool isEditable() const { return m_editable; }
	/// The selected key; -1 for none. May name a key the gradient no longer has.
	int getSelectedKey() const { return m_selected; }
	bool hasSelectedKey() const { return m_selected >= 0 && m_selected < m_gradient.size(); }
	/// Moves the selection marker; fires nothing
	void selectKey(int index);
	int getDragKey() const { return m_dragKey; }
	float getRangeMin() const { return m_rangeMin; }
	float getRangeMax() const { return m_rangeMax; }

	/// The shown times follow the keys: at least 0 to 1 with fewer than two keys
	void updateRange();
	/// A selection marker and one line per key
	void rebuildMarkers();
	/// Moves the key past neighbours its new time overtakes; its new index
	int setKeyTime(int index, float time);
	void setKeyColour(int index, unsigned colour);
	int timeToPixel(float time) const;
	float pixelToTime(int x) const;

	/// Black or white, whichever stands out on the colour
	static unsigned contrastColour(unsigned argb);

	private:
	particle::Gradient m_gradient;
	bool m_editable;
	int m_selected;
	int m_dragKey;
	float m_rangeMin, m_rangeMax;
};

}
