/*
 * Stores shader uniform values by name and sends them to a program later. The setters go through
 * shape(), which finds or creates an entry and reallocates its storage when type or size changes.
 * An entry receives a slot number on creation; findLocations() writes uniform locations into a
 * caller's array at those slots, and upload() reads them back from there. A single value sits
 * inside the variable, while larger ones use a heap array that this class frees itself.
 */
#include <base/shadervars.h>
#include <base/shader.h>
#include <base/autovariablesource.h>
#include <base/opengl.h>
#include <base/print.h>
#include <cstdio>
#include <cstring>

namespace base {

ShaderVars::ShaderVars() : m_variables(8), m_slots(0) {}

ShaderVars::~ShaderVars() {
	for(auto& e : m_variables) freeArray(e.value);
}

void ShaderVars::freeArray(Variable& v) {
	// Must match the allocation test in setVariableType(): a single value shares storage with the
	// pointer, so freeing it would treat a number as an address.
	if(v.type != AUTO && v.components * v.count > 1) {
		free(v.value.array);
		v.value.array = nullptr;
	}
}

void ShaderVars::setVariableType(Variable& v, int type, int components, int count) {
	// Zero components marks an entry not shaped yet, as setters reject counts below 1 and AUTO
	// stores -1. The slot survives later type changes, so locations already looked up still fit.
	if(v.components == 0) v.slot = m_slots++;
	if(v.type == type && v.components == components && v.count == count) return;
	// Has to run before the new type and size are stored, because freeArray() decides from the old
	// ones.
	freeArray(v);
	if(type != AUTO && components * count > 1) v.value.array = calloc(components * count, 4);
	v.type = type;
	v.components = (signed char)components;
	v.count = count;
}

ShaderVars::Variable& ShaderVars::shape(const char* name, int type, int components, int count) {
	Variable& v = m_variables[name];
	setVariableType(v, type, components, count);
	return v;
}

void ShaderVars::setFloat(const char* name, int components, int count, const float* values) {
	if(!name || components < 1 || count < 1) return;
	Variable& v = shape(name, FLOAT, components, count);
	memcpy(v.data(), values, components * count * sizeof(float));
}

void ShaderVars::setFloat(const char* name, float value) { setFloat(name, 1, 1, &value); }

void ShaderVars::setVec2(const char* name, float x, float y) {
	float v[2] = { x, y };
	setFloat(name, 2, 1, v);
}

void ShaderVars::setVec3(const char* name, float x, float y, float z) {
	float v[3] = { x, y, z };
	setFloat(name, 3, 1, v);
}

void ShaderVars::setVec4(const char* name, float x, float y, float z, float w) {
	float v[4] = { x, y, z, w };
	setFloat(name, 4, 1, v);
}

void ShaderVars::setInt(const char* name, int components, int count, const int* values) {
	if(!name || components < 1 || count < 1) return;
	Variable& v = shape(name, INT, components, count);
	memcpy(v.data(), values, components * count * sizeof(int));
}

void ShaderVars::setInt(const char* name, int value) { setInt(name, 1, 1, &value); }

void ShaderVars::setSampler(const char* name, int unit) {
	if(!name) return;
	shape(name, SAMPLER, 1, 1).value.i = unit;
}

void ShaderVars::setMatrix(const char* name, const float* matrix) {
	if(!name) return;
	Variable& v = shape(name, MATRIX, 16, 1);
	memcpy(v.data(), matrix, 16 * sizeof(float));
}

void ShaderVars::setAuto(const char* name, int index) {
	if(!name) return;
	shape(name, AUTO, -1, 0).value.i = index;
}

// Overwrites variables of the same name and adds the others under this object's own slots, so a
// location array made for the other set does not fit this one. Returns how many were taken over,
// not the new total.
int ShaderVars::merge(const ShaderVars& other) {
	if(&other == this) return getCount();
	for(const auto& e : other.m_variables) {
		const Variable& src = e.value;
		Variable& v = shape(e.key, src.type, src.components, src.count);
		// Arrays are copied by content; sharing the pointer would make both destructors free it.
		if(src.type != AUTO && src.components * src.count > 1) memcpy(v.value.array, src.value.array, src.components * src.count * 4);
		else v.value = src.value;
	}
	return other.getCount();
}

// The slot is not handed out again: with slots 0 to 2 in use, removing one still gives the next
// new variable slot 3.
bool ShaderVars::remove(const char* name) {
	auto it = m_variables.find(name);
	if(it == m_variables.end()) return false;
	freeArray(it->value);
	m_variables.erase(name);
	return true;
}

const ShaderVars::Variable* ShaderVars::getVariable(const char* name) const {
	auto it = m_variables.find(name);
	return it == m_variables.end() ? nullptr : &it->value;
}

// The mask holds bit 1 << type for each accepted type; a missing name or another type gives null.
const void* ShaderVars::getData(const char* name, int typeMask) const {
	const Variable* v = getVariable(name);
	if(!v || !(typeMask & (1 << v->type))) return nullptr;
	return v->data();
}

int ShaderVars::getSize(const char* name) const {
	const Variable* v = getVariable(name);
	return v && v->type != AUTO ? v->components * v->count : 0;
}

int ShaderVars::findLocations(Shader* shader, int* locations, int length, bool reportMissing) const {
	if(!shader) return 0;
	shader->bind();
	if(!shader->isCompiled()) return 0;
	int found = 0;
	for(const auto& e : m_variables) {
		const Variable& v = e.value;
		if(v.slot >= length) {
			printf("Material needs recompiling\n");
			continue;
		}
		locations[v.slot] = shader->getUniformLocation(e.key);
		if(locations[v.slot] >= 0) ++found;
		else if(reportMissing) print("Missing shader variable %s\n", Name(e.key));
	}
	return found;
}

// Does not bind the shader. Returns the variables handled, including those left alone because
// there is no source or autoOnly is set.
int ShaderVars::upload(Shader* shader, const int* locations, int length, AutoVariableSource* source, bool autoOnly) const {
	if(!shader || !locations) return 0;
	GL_CHECK_ERROR;
	int count = 0;
	for(const auto& e : m_variables) {
		const Variable& v = e.value;
		if(v.slot >= length || locations[v.slot] < 0) continue;
		int location = locations[v.slot];
		int type = v.type, components = v.components, elements = v.count;
		const void* data = v.data();
		if(type == AUTO) {
			if(!source) {
				++count;
				continue;
			}
			// The source replaces components, elements and data by reference, and its returned
			// type drives the switch below. Zero means nothing to send and is not counted.
			type = source->getValue(v.value.i, components, elements, data);
			if(type == 0) continue;
		}
		else if(autoOnly) {
			++count;
			continue;
		}
		switch(type) {
		case FLOAT:
			if(components < 1 || components > 4) continue;
			Shader::setUniformFloat(location, components, elements, (const float*)data);
			break;
		case INT:
		case SAMPLER:
			if(components < 1 || components > 4) continue;
			Shader::setUniformInt(location, components, elements, (const int*)data);
			break;
		case MATRIX:
			if(components != 4 && components != 9 && components != 16 && components != 12) continue;
			Shader::setUniformMatrix(location, components, elements, (const float*)data);
			break;
		default:
			continue;
		}
		++count;
	}
	GL_CHECK_ERROR;
	return count;
}

}
