#include <base/model.h>
#include <base/utf8.h>
#include <base/animation.h>
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/print.h>
#include <base/modelextension.h>
#include <base/skeleton.h>
#include <base/string.h>
#include <base/xml.h>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

using namespace base;

namespace {
/// Element children only: a text node holding a tag's name must not match.
bool isTag(const XMLElement& e, const char* tag) { return e.type() == XMLElement::TAG && e == tag; }

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

/// Reads the next number of a white-space separated list; false at the end or at text that is
/// not a number.
template<class T> bool nextNumber(const char*& s, const char* end, T& out) {
	while(s < end && isSpace(*s)) ++s;
	const char* p = s;
	if(p < end && *p == '+') ++p;
	std::from_chars_result r = std::from_chars(p, end, out);
	if(r.ec != std::errc() || r.ptr == p) return false;
	if(r.ptr < end && !isSpace(*r.ptr)) return false;
	s = r.ptr;
	return true;
}

/// Number list reader over an element's text.
struct Numbers {
	const char* s;
	const char* end;
	explicit Numbers(const XMLElement& e) : s(e.text() ? e.text() : ""), end(s + strlen(s)) {}
	explicit Numbers(const char* text) : s(text ? text : ""), end(s + strlen(s)) {}
	template<class T> bool next(T& out) { return nextNumber(s, end, out); }
	/// Up to max floats; returns how many were read.
	int floats(float* out, int max) {
		int n = 0;
		while(n < max && next(out[n])) ++n;
		return n;
	}
};

/// A vertex attribute element accepted into the format.
struct AttributeSource {
	const XMLElement* element;
	VertexAttribute::Semantic semantic;
	int components;
	size_t offset;
};

/// Semantic and size of a vertex attribute element; false when the element is not one or is
/// dropped (with its message).
bool attributeOf(const XMLElement& e, VertexAttribute::Semantic& semantic, int& components, const char* file, const char* mesh) {
	if(e == "vertices") semantic = VertexAttribute::VERTEX, components = 3;
	else if(e == "normals") semantic = VertexAttribute::NORMAL, components = 3;
	else if(e == "texcoords") semantic = VertexAttribute::TEXCOORD, components = 2;
	else if(e == "tangents") {
		semantic = VertexAttribute::TANGENT;
		components = e.attribute("elements", 3);
		if(components == 0) return false;
		if(components < 1 || components > 4) {
			print("QMF Error: %s: invalid tangent size %d in mesh '%s'\n", Name(file), components, Name(mesh));
			return false;
		}
	}
	else if(e == "colours") {
		semantic = VertexAttribute::COLOUR;
		const char* type = e.attribute("type", "rgba");
		if(type && strcmp(type, "rgba") == 0) components = 4;
		else if(type && strcmp(type, "rgb") == 0) components = 3;
		else {
			printf("Error: invalid vertex colour format\n");
			return false;
		}
	}
	else return false;
	return true;
}

/// Zeroed storage for the buffers, which free it with delete[]; null when it cannot be had.
char* allocate(size_t bytes) {
	return new(std::nothrow) char[bytes ? bytes : 1]();
}

const char* meshName(const XMLElement& e) {
	return e.attribute("name", "");
}

/// A count attribute: absent gives the fallback; a value that is not a whole base-10 number from 0
/// to INT_MAX is refused with a line naming the file, since a count that reads as 0 would still
/// leave the indices after it believed.
bool countAttribute(const XMLElement& e, const char* attribute, int fallback, int& out, const char* file, const char* mesh) {
	const char* text = e.attribute(attribute, (const char*)nullptr);
	if(!text) {
		out = fallback;
		return true;
	}
	const char* s = text;
	const char* end = s + strlen(s);
	while(s < end && isSpace(*s)) ++s;
	while(end > s && isSpace(end[-1])) --end;
	if(s < end && *s == '+') ++s;
	long long value = -1;
	std::from_chars_result r = std::from_chars(s, end, value);
	if(r.ec == std::errc() && r.ptr == end && value >= 0 && value <= INT_MAX) {
		out = (int)value;
		return true;
	}
	print("QMF Error: %s: mesh '%s' has %s '%s' on '%s', which is not a count\n", Name(file), Name(mesh), Plain(attribute), Plain(String::excerpt(text)), Name(e.name()));
	return false;
}

/// Reads count base-10 integers, each below limit, into storage of T; missing ones stay 0.
/// False, with the offending value in bad, when one is out of range, the 0 of a missing one included:
/// with nothing to index (limit 0) it would still point past the data.
template<class T> bool readIndices(const XMLElement& e, T* out, size_t count, long limit, long& bad) {
	Numbers numbers(e);
	long v;
	size_t i = 0;
	for(; i < count && numbers.next(v); ++i) {
		if(v < 0 || v >= limit) {
			bad = v;
			return false;
		}
		out[i] = (T)v;
	}
	if(i < count && limit <= 0) {
		bad = 0;
		return false;
	}
	return true;
}

/// Most numbers an element's text can hold (each takes a character and a separator), and a few
/// more that a short list may leave at zero: a claimed size beyond it would only ask for memory
size_t capacity(const XMLElement& e) {
	const char* text = e.text();
	return (text ? (strlen(text) + 1) / 2 : 0) + 64;
}

/// Bytes of n 16-bit skin indices, padded so that the next vertex's weights stay aligned
size_t paddedIndexBytes(int n) {
	return (n * 2 + 3) & ~3;
}

bool readSkin(const XMLElement& skin, Mesh* mesh, size_t count, const char* name, const char* file) {
	int size = 0, n = 0;
	if(!countAttribute(skin, "size", 0, size, file, name) || !countAttribute(skin, "weightspervertex", 0, n, file, name)) return false;
	const XMLElement* weights = nullptr;
	const XMLElement* indices = nullptr;
	int groups = 0;
	for(const XMLElement& c : skin) {
		if(isTag(c, "group")) ++groups;
		else if(isTag(c, "weights")) weights = &c;
		else if(isTag(c, "indices")) indices = &c;
	}
	// Every skin bone is named by a group, so a larger size only asks for memory
	if(groups != size && (groups > size || size > 65536)) {
		print("QMF Error: %s: mesh '%s' has %d skin groups for size %d\n", Name(file), Name(name), groups, size);
		return false;
	}
	bool validWeights = n >= 1 && n <= 4;
	mesh->initSkin(size, validWeights ? n : 0);
	int g = 0;
	for(const XMLElement& c : skin) if(isTag(c, "group")) mesh->setSkinBoneName(g++, c.attribute("name", ""));
	if(!validWeights) {
		print("QMF Error: %s: invalid skin weights per vertex %d in mesh '%s'\n", Name(file), n, Name(name));
		return true;
	}
	if(!weights || !indices) {
		printf("Error: Skin data missing\n");
		return true;
	}

	size_t values = count * n, stride = n * 4 + paddedIndexBytes(n);
	char* data = allocate(count * stride);
	uint16_t* boneIndices = (uint16_t*)allocate(values * 2);
	if(!data || !boneIndices) {
		print("QMF Error: %s: mesh '%s' is too large\n", Name(file), Name(name));
		delete[] data;
		delete[] (char*)boneIndices;
		return false;
	}
	long bad = 0;
	if(!readIndices(*indices, boneIndices, values, size, bad)) {
		print("QMF Error: %s: skin index %ld out of range in mesh '%s'\n", Name(file), bad, Name(name));
		delete[] data;
		delete[] (char*)boneIndices;
		return false;
	}
	Numbers w(*weights);
	for(size_t v = 0; v < count; ++v) {
		float* vw = (float*)(data + v * stride);
		w.floats(vw, n);
		memcpy(vw + n, boneIndices + v * n, n * 2);
	}
	delete[] (char*)boneIndices;

	VertexBuffer* buffer = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
	buffer->format.add(VertexAttribute::SKINWEIGHT, (VertexAttribute::Format)(VertexAttribute::FLOAT1 + n - 1), 0, nullptr);
	buffer->format.add(VertexAttribute::SKININDEX, (VertexAttribute::Format)(VertexAttribute::SHORT1 + n - 1), n * 4, nullptr);
	buffer->setData(data, count, stride, true);
	mesh->setSkinBuffer(buffer);
	return true;
}

struct ExtensionReader {
	const char* name;
	ModelExtension* (*read)(const XMLElement&);
};

std::vector<ExtensionReader>& extensionReaders() {
	static std::vector<ExtensionReader> readers;
	return readers;
}
}

void Model::registerExtension(const char* name, ModelExtension* (*reader)(const XMLElement&)) {
	if(name && reader) extensionReaders().push_back({name, reader});
}

Model* Model::load(const char* path) {
	XML xml = XML::load(path);
	if(xml != "model") {
		print("Invalid model file '%s'\n", Name(path));
		return nullptr;
	}
	return read(xml, path);
}

Model* Model::parse(const char* text) {
	XML xml = XML::parse(text ? text : "");
	if(xml != "model") {
		printf("Invalid model data\n");
		return nullptr;
	}
	return read(xml);
}

Model* Model::read(const XMLElement& root, const char* file) {
	if(!file) file = "text";
	Model* model = new Model();
	if(root.attribute("version", 1.0) < 2 && root.child("animation").name()) printf("Warning: Old model version. Animations will be broken\n");
	for(const XMLElement& child : root) {
		if(child.type() != XMLElement::TAG) continue;
		if(child == "mesh") {
			if(Mesh* mesh = readMesh(child, file)) {
				int index = model->addMesh(meshName(child), mesh);
				model->setMaterialName(index, child.child("material").attribute("name", ""));
			}
		}
		else if(child == "skeleton") model->setSkeleton(readSkeleton(child, file));
		else if(child == "animation") model->addAnimation(readAnimation(child));
		for(const ExtensionReader& reader : extensionReaders()) {
			if(child != reader.name) continue;
			if(ModelExtension* extension = reader.read(child)) model->addExtension(extension);
		}
	}
	return model;
}

Mesh* Model::readMesh(const XMLElement& e, const char* file) {
	const char* name = meshName(e);
	std::vector<AttributeSource> sources;
	size_t stride = 0;
	for(const XMLElement& c : e) {
		AttributeSource a = {&c, VertexAttribute::VERTEX, 0, stride};
		if(c.type() != XMLElement::TAG || !attributeOf(c, a.semantic, a.components, file, name)) continue;
		sources.push_back(a);
		stride += 4 * a.components;
	}

	int size = 0;
	if(!countAttribute(e, "size", 0, size, file, name)) return nullptr;
	size_t count = size;
	// A size is believed only as far as the file holds data for it
	size_t most = 0;
	for(const AttributeSource& a : sources) most = std::max(most, capacity(*a.element) / a.components);
	if(count > most) {
		if(sources.empty()) print("QMF Error: %s: mesh '%s' of %zu vertices has no vertex data\n", Name(file), Name(name), count);
		else print("QMF Error: %s: mesh '%s' claims %zu vertices, more than its data holds\n", Name(file), Name(name), count);
		return nullptr;
	}
	char* data = allocate(count * stride);
	if(!data) {
		print("QMF Error: %s: mesh '%s' is too large\n", Name(file), Name(name));
		return nullptr;
	}
	for(const AttributeSource& a : sources) {
		Numbers numbers(*a.element);
		size_t read = 0, expected = count * a.components;
		for(; read < expected; ++read) {
			float* f = (float*)(data + (read / a.components) * stride + a.offset) + read % a.components;
			if(!numbers.next(*f)) break;
		}
		if(read == expected) continue;
		print("Error: mesh has incorrect number of '%s' values\n", Name(a.element->name()));
		for(size_t v = 0; v < count; ++v) memset(data + v * stride + a.offset, 0, 4 * a.components);
	}

	VertexBuffer* vertices = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
	for(const AttributeSource& a : sources) vertices->format.add(a.semantic, (VertexAttribute::Format)(VertexAttribute::FLOAT1 + a.components - 1), a.offset, nullptr);
	vertices->setData(data, count, stride, true);
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vertices);

	bool valid = true;
	const XMLElement& polygons = e.child("polygons");
	if(polygons.name()) {
		int triangles = 0;
		valid = countAttribute(polygons, "size", 0, triangles, file, name);
		size_t indexCount = (size_t)triangles * 3;
		// Meshes beyond 16-bit vertex numbers get 32-bit indices
		bool wide = count > 65536;
		size_t width = wide ? 4 : 2;
		char* indices = valid && indexCount <= capacity(polygons) ? allocate(indexCount * width) : nullptr;
		long bad = 0;
		if(!valid) {}
		else if(!indices) {
			print("QMF Error: %s: mesh '%s' has more polygons than its data holds\n", Name(file), Name(name));
			valid = false;
		}
		else if(wide ? !readIndices(polygons, (uint32_t*)indices, indexCount, (long)count, bad)
		             : !readIndices(polygons, (uint16_t*)indices, indexCount, (long)count, bad)) {
			print("QMF Error: %s: polygon index %ld out of range in mesh '%s' of %zu vertices\n", Name(file), bad, Name(name), count);
			delete[] indices;
			valid = false;
		}
		else {
			IndexBuffer* buffer = new IndexBuffer(wide ? IndexBuffer::I32 : IndexBuffer::I16);
			buffer->setData(indices, indexCount * width, true);
			mesh->setIndexBuffer(buffer);
		}
	}

	const XMLElement& skin = e.child("skin");
	if(valid && skin.size()) valid = readSkin(skin, mesh, count, name, file);
	if(valid) return mesh;
	mesh->addReference();
	mesh->release();
	return nullptr;
}

Skeleton* Model::readSkeleton(const XMLElement& e, const char* file) {
	Skeleton* skeleton = new Skeleton();
	for(const XMLElement& c : e) if(isTag(c, "bone")) readBone(c, skeleton, nullptr, file);
	skeleton->buildRestPose();
	return skeleton;
}

void Model::readBone(const XMLElement& e, Skeleton* skeleton, Bone* parent, const char* file) {
	const XMLElement& matrix = e.child("matrix");
	if(!matrix.name()) {
		print("QMF Error: %s: bone '%s' has no matrix\n", Name(file), Name(e.attribute("name", "")));
		return;
	}
	Matrix m;
	Numbers(matrix).floats(m.m, 16);
	Bone* bone = skeleton->addBone(parent, e.attribute("name", ""), m, e.attribute("length", 1.0f));
	for(const XMLElement& c : e) if(isTag(c, "bone")) readBone(c, skeleton, bone, file);
}

Animation* Model::readAnimation(const XMLElement& e) {
	Animation* animation = new Animation();
	animation->setName(e.attribute("name", ""));
	animation->setRate(e.attribute("rate", 10.0f));
	for(const XMLElement& keyset : e) {
		if(!isTag(keyset, "keyset")) continue;
		int k = animation->addKeyset(keyset.attribute("target", ""));
		for(const XMLElement& list : keyset) {
			bool rotation = isTag(list, "rotation"), position = isTag(list, "position"), scale = isTag(list, "scale");
			if(!rotation && !position && !scale) continue;
			for(const XMLElement& key : list) {
				if(key.type() != XMLElement::TAG) continue;
				int frame = key.attribute("frame", 0);
				float v[4] = {1, 0, 0, 0};
				if(scale) v[0] = v[1] = v[2] = 1;
				else if(position) v[0] = 0;
				Numbers(key.attribute("value", "")).floats(v, rotation ? 4 : 3);
				if(rotation) animation->addRotationKey(k, frame, Quaternion(v[0], v[1], v[2], v[3]));
				else if(position) animation->addPositionKey(k, frame, vec3(v[0], v[1], v[2]));
				else animation->addScaleKey(k, frame, vec3(v[0], v[1], v[2]));
			}
		}
	}
	return animation;
}
