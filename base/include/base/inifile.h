#pragma once

#include <base/string.h>
#include <base/hashmap.h>
#include <vector>

namespace base {

/// An INI document: named sections whose keys keep their order and carry typed values.
class INIFile {
public:
	/// A typed value; text read from a file stays raw text until converted.
	class Value {
	public:
		enum Kind { RAW = 0, STRING = 1, FLOAT = 2, BOOL = 3, INT = 4, UNSIGNED = 5 };

		Value() : m_kind(RAW) { m_value.u = 0; }
		Value(const char* text) : m_kind(STRING), m_text(text) { m_value.u = 0; }
		Value(float value) : m_kind(FLOAT) { m_value.f = value; }
		Value(double value) : Value((float)value) {}
		Value(bool value) : m_kind(BOOL) { m_value.u = 0; m_value.b = value; }
		Value(int value) : m_kind(INT) { m_value.i = value; }
		Value(unsigned value) : m_kind(UNSIGNED) { m_value.u = value; }
		static Value raw(const char* text);

		Kind kind() const { return m_kind; }
		/// The raw text or the string; null for other kinds
		const char* str() const { return m_kind <= STRING ? (const char*)m_text : nullptr; }
		float toFloat() const;
		int toInt() const;
		bool toBool() const;
		operator float() const { return toFloat(); }
		operator int() const { return toInt(); }
		/// Text of any kind; typed values are formatted first
		const char* toString() const;
		/// Fills the text of a typed value
		void format() const;
		/// Sets the kind and drops the text
		void reset(Kind kind);

	private:
		Kind m_kind;
		mutable String m_text;	// raw text, string, or the formatted form of a typed value
		union { float f; bool b; int i; unsigned u; } m_value;
	};

	class Section {
	public:
		struct Entry {
			const char* key;	// the index's copy; null for a line without a key
			Value value;
		};
		typedef std::vector<Entry>::const_iterator iterator;

		explicit Section(const char* name);
		Section(const Section&) = delete;
		Section& operator=(const Section&) = delete;
		const char* name() const { return m_name.str(); }

		bool contains(const char* key) const { return m_index.contains(key); }
		/// The value of the key, or a shared empty value
		const Value& get(const char* key) const;
		const Value& operator[](const char* key) const { return get(key); }
		/// The value of the key, added empty when absent
		Value& operator[](const char* key);
		/// Replaces the key's value, or appends it
		void set(const char* key, const Value& value);
		/// Always appends: one key may carry several values; lookups keep finding the first
		void add(const char* key, const Value& value);
		/// A line without a key
		void addLine(const char* text);
		/// Drops every entry
		void clear();

		iterator begin() const { return m_entries.begin(); }
		iterator end() const { return m_entries.end(); }
		size_t size() const { return m_entries.size(); }

	private:
		friend class INIFile;
		Value& append(const char* key, const Value& value);
		/// A line read from text: a repeated key is kept as a further entry that lookups then find
		void read(const char* key, const Value& value);

		String m_name;
		HashMap<int> m_index;
		std::vector<Entry> m_entries;
		int m_references;
	};

	INIFile();
	/// Copies share their sections
	INIFile(const INIFile& other);
	INIFile& operator=(const INIFile& other);
	~INIFile();

	void parse(const char* text);
	/// Adds the file's sections; a file that cannot be read adds nothing
	void load(const char* path);
	bool save(const char* path) const;

	bool hasSection(const char* name) const;
	/// The section, or a shared empty section
	const Section& getSection(const char* name) const;
	/// The section, created when absent
	Section& getSection(const char* name);
	Section& operator[](const char* name) { return getSection(name); }

	HashMap<Section*>::const_iterator begin() const { return m_sections.begin(); }
	HashMap<Section*>::const_iterator end() const { return m_sections.end(); }

private:
	void releaseSections();

	HashMap<Section*> m_sections;
};

}
