#pragma once

#include <base/hashmap.h>

namespace gui {

/// Settings of the XML element that made a widget, by name; the values are not owned
class PropertyMap : public base::HashMap<const char*> {
	public:
	PropertyMap() : base::HashMap<const char*>(8) {}
	/// The value, or the fallback when absent
	const char* value(const char* name, const char* fallback = nullptr) const { return get(name, fallback); }
};

}
