#pragma once

#include <base/hashmap.h>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace base {

template<class T> class ResourceManager;

/// Makes and destroys the resources of one type for a manager.
template<class T>
class ResourceLoader {
public:
	virtual ~ResourceLoader() {}
	/// A new resource, or null when it cannot be made (the loader prints why)
	virtual T* load(const char* name, ResourceManager<T>* manager) = 0;
	/// True when the existing object was refreshed in place
	virtual bool reload(const char*, T*, ResourceManager<T>*) { return false; }
	virtual void destroy(T* resource) = 0;
	/// Work for the main thread: pending count in the high 32 bits, finished count in the low 32 bits
	virtual uint64_t update() { return 0; }
	/// One step of work on the background loader thread
	virtual void processBackground() {}
};

/// What every manager has regardless of its type: the directories that its loaders search.
class ResourceManagerBase {
public:
	ResourceManagerBase() {}
	ResourceManagerBase(const ResourceManagerBase&) = delete;
	ResourceManagerBase& operator=(const ResourceManagerBase&) = delete;
	virtual ~ResourceManagerBase();

	void appendPath(const char* directory);
	/// Ignores null and empty texts
	void addPath(const char* directory);
	const std::vector<char*>& getPaths() const { return m_paths; }

	/// Writes the first "directory/name" where something exists into buffer (readable or not: its
	/// loader says why it cannot be read). Without search paths
	/// the bare name is tried. Paths that do not fit the buffer are skipped, never cut short.
	bool findFile(const char* name, char* buffer, size_t capacity) const;

private:
	std::vector<char*> m_paths;
};

/// A named cache of reference-counted resources of one type. The first request for a name loads it
/// through the default loader; a name whose load failed is remembered and never loaded again.
template<class T>
class ResourceManager : public ResourceManagerBase {
public:
	/// Count of a name whose load failed
	static constexpr int FAILED = -999;

	struct Entry {
		T* resource;
		int count;	// holders of the resource, or FAILED
		ResourceLoader<T>* loader;	// makes and destroys the resource; null for registered objects
		const char* name;	// the map's copy of a name bound to this entry
		int names;	// how many names are bound to it
	};

	class iterator {
	public:
		typedef typename HashMap<Entry*>::iterator MapIterator;
		explicit iterator(const MapIterator& i) : m_i(i) {}
		std::pair<const char*, T*> operator*() const { return std::pair<const char*, T*>(m_i->key, m_i->value->resource); }
		iterator& operator++() {
			++m_i;
			return *this;
		}
		bool operator==(const iterator& o) const { return m_i == o.m_i; }
		bool operator!=(const iterator& o) const { return m_i != o.m_i; }
	private:
		MapIterator m_i;
	};

	ResourceManager() : m_map(8), m_loader(nullptr) {}
	~ResourceManager() override {
		unloadAll();
		for(Entry* e : m_entries) delete e;
	}

	void setDefaultLoader(ResourceLoader<T>* loader) { m_loader = loader; }
	ResourceLoader<T>* getDefaultLoader() const { return m_loader; }

	/// Counted lookup that loads an unregistered name through the default loader
	T* get(const char* name) {
		if(!name || !name[0]) return nullptr;
		Entry* entry = m_map.get(name, nullptr);
		if(entry) {
			if(entry->count == FAILED) return nullptr;
			if(!entry->resource && entry->loader) entry->resource = entry->loader->load(name, this);
			if(entry->resource) ++entry->count;
			return entry->resource;
		}
		if(!m_loader) return nullptr;
		T* resource = m_loader->load(name, this);
		add(name, resource, m_loader, resource ? 1 : FAILED);
		return resource;
	}

	/// Counted lookup that never loads
	T* getExisting(const char* name) {
		Entry* entry = name && name[0] ? m_map.get(name, nullptr) : nullptr;
		if(!entry || entry->count == FAILED) return nullptr;
		if(entry->resource) ++entry->count;
		return entry->resource;
	}

	/// Binds a name to a resource. A resource already registered under another name shares that
	/// entry (an alias). What the name held before is destroyed unless someone still holds it.
	void add(const char* name, T* resource, ResourceLoader<T>* loader = nullptr, int count = 0) {
		if(!name) return;
		Entry* old = m_map.get(name, nullptr);
		if(old && resource && old->resource == resource) return;
		if(old) {
			if(old->count <= 0 && old->count != FAILED) release(old, true);
			bool named = old->name == m_map.find(name)->key;
			m_map.erase(name);
			--old->names;
			if(named) old->name = old->names ? findName(old) : nullptr;
		}
		if(resource) {
			for(Entry* e : m_entries) {
				if(e->resource == resource) {
					bind(name, e);
					return;
				}
			}
		}
		Entry* entry = new Entry{ resource, count, loader, nullptr, 0 };
		m_entries.push_back(entry);
		bind(name, entry);
	}

	/// Drops one holder; at none (or with force) destroys the resource. The entry stays registered,
	/// so a later get loads it again through its loader.
	bool release(Entry* entry, bool force = false) {
		if(!entry || entry->count == FAILED || !entry->resource) return true;
		if(entry->count > 0) --entry->count;
		if(entry->count > 0 && !force) return false;
		ResourceLoader<T>* loader = entry->loader ? entry->loader : m_loader;
		if(loader) loader->destroy(entry->resource);
		entry->resource = nullptr;
		entry->count = 0;
		return true;
	}

	/// Asks the entry's loader to refresh the resource in place
	bool reload(const char* name) {
		typename HashMap<Entry*>::iterator i = m_map.find(name);
		if(i == m_map.end() || !i->value->loader) return false;
		return i->value->loader->reload(i->key, i->value->resource, this);
	}

	/// The first name in slot order under which the resource is registered, or null
	const char* getName(const T* resource) const {
		if(!resource) return nullptr;
		for(const auto& e : m_map) {
			if(e.value->resource == resource) return e.key;
		}
		return nullptr;
	}

	/// The entry of a name, or null
	Entry* getEntry(const char* name) const { return m_map.get(name, nullptr); }

	/// Destroys every loaded resource, whatever its count
	void unloadAll() {
		for(Entry* e : m_entries) {
			if(e->resource && e->count != FAILED) release(e, true);
		}
	}

	iterator begin() { return iterator(m_map.begin()); }
	iterator end() { return iterator(m_map.end()); }
	uint32_t size() const { return m_map.size(); }

private:
	void bind(const char* name, Entry* entry) {
		m_map.set(name, entry);
		if(!entry->names++ || !entry->name) entry->name = m_map.find(name)->key;
	}
	const char* findName(const Entry* entry) const {
		for(const auto& e : m_map) {
			if(e.value == entry) return e.key;
		}
		return nullptr;
	}

	HashMap<Entry*> m_map;
	// Every entry once, also those whose names have all moved on while holders keep their resource
	std::vector<Entry*> m_entries;
	ResourceLoader<T>* m_loader;
};

}
