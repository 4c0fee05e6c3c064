#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace particle {

/// Keys in strictly ascending time; adding at an existing time replaces that key.
template<class T>
class KeyList {
public:
	struct Key {
		float time;
		T value;
	};

	/// Sorted insert; returns the key's index.
	int add(float time, T value) {
		if(m_keys.empty() || time > m_keys.back().time) {
			m_keys.push_back(Key{time, value});
			return (int)m_keys.size() - 1;
		}
		size_t i = 0;
		while(m_keys[i].time < time) ++i;
		if(m_keys[i].time == time) m_keys[i].value = value;
		else m_keys.insert(m_keys.begin() + i, Key{time, value});
		return (int)i;
	}
	void remove(int index) {
		if(index >= 0 && index < (int)m_keys.size()) m_keys.erase(m_keys.begin() + index);
	}
	void clear() { m_keys.clear(); }
	int size() const { return (int)m_keys.size(); }
	bool empty() const { return m_keys.empty(); }
	const Key& operator[](int index) const { return m_keys[index]; }
	/// Changing a key's time may leave the keys out of order until the caller moves it
	Key& at(int index) { return m_keys[index]; }
	void swap(int a, int b) { std::swap(m_keys[a], m_keys[b]); }
	const std::vector<Key>& getKeys() const { return m_keys; }

	/// Editor settings carried along with the keys
	int settings[3] = {0, 1, 0};

protected:
	/// The key pair around x: lo and the blend f toward lo + 1. False when x is at or beyond an end
	/// (lo is then that end's key).
	bool segment(float x, int& lo, float& f) const {
		int n = (int)m_keys.size();
		if(n == 1 || x <= m_keys[0].time) { lo = 0; return false; }
		if(x >= m_keys[n - 1].time) { lo = n - 1; return false; }
		lo = 0;
		int hi = n - 1;
		while(lo + 1 < hi) {
			int mid = (lo + hi) / 2;
			if(x < m_keys[mid].time) hi = mid;
			else lo = mid;
		}
		f = (x - m_keys[lo].time) / (m_keys[lo + 1].time - m_keys[lo].time);
		return true;
	}

	std::vector<Key> m_keys;
};

/// A curve of float values over a parameter.
class Graph : public KeyList<float> {
public:
	float getValue(float x) const;
};

/// Colours (0xAARRGGBB) over a parameter; empty reads as opaque white.
class Gradient : public KeyList<unsigned> {
public:
	unsigned getColour(float x) const;
};

}
