#pragma once

#include <base/gui/label.h>
#include <base/delegate.h>
#include <base/string.h>

namespace editor {

/// The one-line report of an editor window: what a save, a copy or a refusal came to. Its caption
/// is the whole line, as the console says it; it shows as much of the line as its rows hold, read at a
/// glance: the whole line when it fits, else with every path given by its name, else the outcome (up
/// to the first ':' or ';' after an "Error: " or "Warning: ") and the line's end, the reason, with
/// "..." for the words between them. Only a window too narrow for those is cut inside words.
class StatusLine : public gui::Label {
	WIDGET_TYPE(StatusLine, gui::Label)
	public:
	StatusLine(const Rect& rect, gui::Skin* skin, const char* caption = nullptr);

	void setCaption(const char* caption) override;
	/// The whole line
	const char* getCaption() const override;
	void setSize(int w, int h) override;
	void setFontSize(int size) override;
	void copyData(const gui::Widget* source) override;
	/// What the window shows, its rows apart by line feeds
	const char* getShown() const { return Label::getCaption(); }

	/// The line as it fits rows of width pixels, rows apart by line feeds, measured by textWidth
	static base::String fit(const char* line, int width, int rows, const Delegate<int(const char*)>& textWidth);
	/// The line with every path given by its last name ("data/scratch/B/" as "B/")
	static base::String namesOnly(const char* line);

	private:
	void refit();
	base::String m_line;
};

}
