/*
 * Keeps named rectangles in an array in which an entry's position is its index. Names are searched
 * from the front, so the first of several equal names is found. Removing an entry moves the later
 * ones down: an index kept elsewhere may then mean another icon.
 */
#include <base/gui/iconlist.h>
#include <cstdio>
#include <cstring>

namespace gui {

int IconList::addIcon(const char* name, const Rect& rect) {
	Icon icon;
	snprintf(icon.name, sizeof(icon.name), "%s", name ? name : "");
	icon.rect = rect;
	m_icons.push_back(icon);
	return (int)m_icons.size() - 1;
}

int IconList::getIconIndex(const char* name) const {
	if(!name) return -1;
	for(size_t i = 0; i < m_icons.size(); ++i) {
		if(strcmp(m_icons[i].name, name) == 0) return (int)i;
	}
	return -1;
}

// Points into the array, so adding or removing icons can invalidate the result; do not keep it
// across such calls.
const Rect* IconList::getIconRect(int index) const {
	if(index < 0 || index >= (int)m_icons.size()) return nullptr;
	return &m_icons[index].rect;
}

void IconList::setIconRect(int index, const Rect& rect) {
	if(index >= 0 && index < (int)m_icons.size()) m_icons[index].rect = rect;
}

void IconList::setIconName(int index, const char* name) {
	if(index >= 0 && index < (int)m_icons.size()) snprintf(m_icons[index].name, sizeof(m_icons[index].name), "%s", name ? name : "");
}

const char* IconList::getIconName(int index) const {
	if(index < 0 || index >= (int)m_icons.size()) return "";
	return m_icons[index].name;
}

void IconList::removeIcon(int index) {
	if(index >= 0 && index < (int)m_icons.size()) m_icons.erase(m_icons.begin() + index);
}

}
