#pragma once

#include <base/hashmap.h>

namespace base {

class Shader;
class AutoVariableSource;

/// A named set of shader variables (uniform values) that can be uploaded to any linked shader.
/// Each variable owns a slot; passes keep uniform locations per slot.
class ShaderVars {
	public:
	enum Type { AUTO = 0, FLOAT = 1, INT = 2, SAMPLER = 3, MATRIX = 4 };
	struct Variable {
		int type = 0;
		signed char components = 0; // 0: never typed
		int count = 0;
		int slot = 0;
		union {
			float f;
			int i;
			void* array;
		} value = { 0 };
		const void* data() const { return components * count > 1 ? value.array : &value; }
		void* data() { return components * count > 1 ? value.array : &value; }
	};

	ShaderVars();
	virtual ~ShaderVars();
	ShaderVars(const ShaderVars&) = delete;
	ShaderVars& operator=(const ShaderVars&) = delete;

	void setFloat(const char* name, int components, int count, const float* values);
	void setFloat(const char* name, float value);
	void setVec2(const char* name, float x, float y);
	void setVec3(const char* name, float x, float y, float z);
	void setVec4(const char* name, float x, float y, float z, float w);
	void setVec2(const char* name, const float* v) { setFloat(name, 2, 1, v); }
	void setVec3(const char* name, const float* v) { setFloat(name, 3, 1, v); }
	void setVec4(const char* name, const float* v) { setFloat(name, 4, 1, v); }
	void setInt(const char* name, int components, int count, const int* values);
	void setInt(const char* name, int value);
	void setSampler(const char* name, int unit);
	void setMatrix(const char* name, const float* matrix);
	void setAuto(const char* name, int index);

	/// Copies every variable of another set; returns how many it has.
	int merge(const ShaderVars& other);
	bool remove(const char* name);
	bool has(const char* name) const { return m_variables.contains(name); }
	/// The value, or null when absent or not of a type in the mask (bit 1 << type).
	const void* getData(const char* name, int typeMask) const;
	const float* getFloat(const char* name) const { return (const float*)getData(name, 18); }
	const int* getInt(const char* name) const { return (const int*)getData(name, 4); }
	const int* getSampler(const char* name) const { return (const int*)getData(name, 8); }
	const Variable* getVariable(const char* name) const;
	/// Components x count; 0 for an absent or automatic variable.
	int getSize(const char* name) const;
	/// Length a location array for this set must have.
	int getSlotCount() const { return m_slots; }
	int getCount() const { return (int)m_variables.size(); }
	const HashMap<Variable>& getVariables() const { return m_variables; }

	int findLocations(Shader* shader, int* locations, int length, bool reportMissing) const;
	int upload(Shader* shader, const int* locations, int length, AutoVariableSource* source, bool autoOnly) const;

	private:
	Variable& shape(const char* name, int type, int components, int count);
	void setVariableType(Variable& v, int type, int components, int count);
	static void freeArray(Variable& v);

	HashMap<Variable> m_variables;
	int m_slots;
};

}
