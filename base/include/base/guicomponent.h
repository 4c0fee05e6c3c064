#pragma once

#include <base/gamestate.h>

namespace gui { class Root; }

namespace base {

class Input;

/// Feeds a widget root the input earlier components left unclaimed, claims what the GUI used,
/// draws the root each frame and resizes it with the window, optionally to a fixed virtual height.
class GUIComponent : public GameStateComponent {
	public:
	/// Takes over the root; a virtual height of 0 keeps the window's pixels
	GUIComponent(gui::Root* root, int virtualHeight = 0);
	~GUIComponent() override;
	GUIComponent(const GUIComponent&) = delete;
	GUIComponent& operator=(const GUIComponent&) = delete;

	void update() override;
	void draw() override;
	void resize(const Point& windowSize) override;

	void setVirtualHeight(int height);
	float getScale() const { return m_scale; }
	gui::Root* getRoot() const { return m_root; }

	/// The input object's modifier mask as the GUI's bits (1 control, 2 shift, 4 alt, 8 system)
	static unsigned convertModifiers(int mask);
	/// Gives the root every key of the step in order, each with the modifiers held as it went down
	/// (Control+A let go within the step is still Control+A), then the modifiers held now. A key to
	/// skip, the editor's own toggle, is not given
	static void feedKeys(gui::Root* root, const Input& input, int skip = 0);

	private:
	gui::Root* m_root;
	float m_scale;
	float m_virtualHeight;
};

}
