#pragma once

#include <base/rect.h>
#include <vector>

namespace gui {

/// Named rectangles of one renderer image
class IconList {
	public:
	int addIcon(const char* name, const Rect& rect);
	/// -1 for a null name or none of that name
	int getIconIndex(const char* name) const;
	/// Null outside the list
	const Rect* getIconRect(int index) const;
	void setIconRect(int index, const Rect& rect);
	void setIconName(int index, const char* name);
	const char* getIconName(int index) const;
	void removeIcon(int index);
	void clear() { m_icons.clear(); }
	int getIconCount() const { return (int)m_icons.size(); }
	int getImage() const { return m_image; }
	void setImage(int image) { m_image = image; }

	private:
	struct Icon {
		char name[64];		// longer names are cut to 63 characters
		Rect rect;
	};
	std::vector<Icon> m_icons;
	int m_image = 0;
};

}
