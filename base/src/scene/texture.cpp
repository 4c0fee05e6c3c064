/*
 * Turns engine texture formats and types into OpenGL texture objects, uploads their pixels and
 * sets how they are sampled. A table indexed by format supplies the GL enums and byte sizes, and
 * both create and setData send their data through specify, which picks the call for the dimensions
 * and compression. State is kept on the bound texture, so the setters bind first and leave their
 * texture bound. Callers elsewhere in the same unit must expect that binding to have changed. The
 * fixed-function material at the end binds its textures by slot and then loads the lighting
 * colours.
 */
#include <base/texture.h>
#include <base/opengl.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace base {

namespace {
// One row per Format value, in the order of the enum, because rows are found by index. An internal
// value of 0 marks a format that cannot be used, and a pixel value of 0 belongs to compressed
// rows, whose uploads take no pixel format.
struct FormatInfo {
	const char* name;
	unsigned internal;
	unsigned pixel;
	unsigned type;
	int size; // bytes per pixel, or per 4x4 block when compressed
};

// Packed formats use their packed data types, and depth data its real width, so uploads read what they are given
const FormatInfo formats[Texture::FORMAT_COUNT] = {
	{ "", 0, 0, 0, 0 },
	{ "R8", GL_RED, GL_RED, GL_UNSIGNED_BYTE, 1 },
	{ "RG8", GL_RG, GL_RG, GL_UNSIGNED_BYTE, 2 },
	{ "RGB8", GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3 },
	{ "RGBA8", GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4 },
	{ "BC1", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, GL_UNSIGNED_BYTE, 8 },
	{ "BC2", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, GL_UNSIGNED_BYTE, 16 },
	{ "BC3", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, GL_UNSIGNED_BYTE, 16 },
	{ "BC4", GL_COMPRESSED_RED_RGTC1, 0, GL_UNSIGNED_BYTE, 8 },
	{ "BC5", GL_COMPRESSED_RG_RGTC2, 0, GL_UNSIGNED_BYTE, 16 },
	{ "R32F", GL_R32F, GL_RED, GL_FLOAT, 4 },
	{ "RG32F", GL_RG32F, GL_RG, GL_FLOAT, 8 },
	{ "RGB32F", GL_RGB32F, GL_RGB, GL_FLOAT, 12 },
	{ "RGBA32F", GL_RGBA32F, GL_RGBA, GL_FLOAT, 16 },
	{ "R16F", GL_R16F, GL_RED, GL_HALF_FLOAT, 2 },
	{ "RG16F", GL_RG16F, GL_RG, GL_HALF_FLOAT, 4 },
	{ "RGB16F", GL_RGB16F, GL_RGB, GL_HALF_FLOAT, 6 },
	{ "RGBA16F", GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8 },
	{ "R11G11B10F", GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4 },
	{ "R5G6B5", GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2 },
	{ "D16", GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2 },
	{ "D24", GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4 },
	{ "D32", GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4 },
	{ "D24S8", GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4 },
};

const FormatInfo& info(Texture::Format format) {
	// The unsigned cast turns a negative value into a huge one, so a single comparison catches
	// both ends. Anything out of range gets row 0, whose zero internal format makes create and
	// setData refuse it.
	return (unsigned)format < (unsigned)Texture::FORMAT_COUNT ? formats[format] : formats[0];
}

// Specifies one image of a level through the call that fits its dimensions
void specify(unsigned target, int dimensions, int level, Texture::Format format, int w, int h, int d, const void* data) {
	const FormatInfo& f = info(format);
	if(Texture::isCompressed(format)) {
		// Compressed uploads must state their byte count, and GL rejects one that does not match
		// the image size, so it comes from the same block arithmetic that callers can use.
		GLsizei size = (GLsizei)Texture::getDataSize(format, w, h, d);
		if(dimensions == 1) glCompressedTexImage1D(target, level, f.internal, w, 0, size, data);
		else if(dimensions == 2) glCompressedTexImage2D(target, level, f.internal, w, h, 0, size, data);
		else glCompressedTexImage3D(target, level, f.internal, w, h, d, 0, size, data);
	}
	else {
		if(dimensions == 1) glTexImage1D(target, level, f.internal, w, 0, f.pixel, f.type, data);
		else if(dimensions == 2) glTexImage2D(target, level, f.internal, w, h, 0, f.pixel, f.type, data);
		else glTexImage3D(target, level, f.internal, w, h, d, 0, f.pixel, f.type, data);
	}
}

// Counts the dimensions of the upload call, not of the picture: an array adds one for its layers.
// ARRAY1D therefore falls under the default of 2, with its layer count passed as the height.
int dimensionsOf(Texture::Type type) {
	switch(type) {
	case Texture::TEX1D: return 1;
	case Texture::TEX3D: case Texture::ARRAY2D: return 3;
	default: return 2;
	}
}

// Bytes per pixel of 8-bit data in a GL pixel format
int channelsOf(unsigned glFormat) {
	switch(glFormat) {
	case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA: case GL_LUMINANCE: return 1;
	case GL_RG: case GL_LUMINANCE_ALPHA: return 2;
	case GL_RGB: case GL_BGR: return 3;
	case GL_RGBA: case GL_BGRA: return 4;
	// Zero tells buildMipmaps that it cannot average this format.
	default: return 0;
	}
}
}

unsigned Texture::getInternalFormat(Format format) { return info(format).internal; }
unsigned Texture::getPixelFormat(Format format) { return info(format).pixel; }
unsigned Texture::getDataType(Format format) { return info(format).type; }
// Depends on BC1 to BC5 being consecutive in the enum; a format placed between them would be
// treated as compressed.
bool Texture::isCompressed(Format format) { return format >= BC1 && format <= BC5; }
const char* Texture::getFormatName(Format format) { return info(format).name; }

Texture::Format Texture::getFormatFromName(const char* name) {
	if(!name) return NONE;
	// Starts after the empty name of row 0, so an empty string finds nothing and gives NONE. The
	// match is case-sensitive.
	for(int i = 1; i < FORMAT_COUNT; ++i) {
		if(strcmp(formats[i].name, name) == 0) return (Format)i;
	}
	return NONE;
}

size_t Texture::getDataSize(Format format, int width, int height, int depth) {
	if(format <= NONE || format >= FORMAT_COUNT || width < 0 || height < 0 || depth < 0) return 0;
	// Partial blocks are stored whole, so sides round up to multiples of four pixels. A 10x10 BC1
	// image has 3 * 3 blocks of 8 bytes, 72 in all, and a 1x1 level still takes 8.
	if(isCompressed(format)) return (size_t)((width + 3) / 4) * ((height + 3) / 4) * depth * info(format).size;
	// Widening the first factor makes the whole product size_t, so large images do not overflow
	// int.
	return (size_t)width * height * depth * info(format).size;
}

unsigned Texture::getTarget(Type type) {
	// Indexed by Type, so the order must follow that enum. Zero is returned for other values and
	// means an invalid type.
	static const unsigned targets[] = {
		GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_1D_ARRAY, GL_TEXTURE_2D_ARRAY,
	};
	return (unsigned)type < 6 ? targets[type] : 0;
}

Texture Texture::create(Type type, int width, int height, int depth, Format format, const void* const* data, int levels) {
	if(getInternalFormat(format) == 0) {
		printf("Error: Invalid texture format %d\n", (int)format);
		return Texture();
	}
	unsigned target = getTarget(type);
	if(!target) {
		printf("Error: Invalid texture type %d\n", (int)type);
		return Texture();
	}
	if(levels < 1) levels = 1;

	Texture t;
	t.m_type = type;
	t.m_format = format;
	t.m_width = width;
	t.m_height = height;
	t.m_depth = depth;

	glGenTextures(1, &t.m_name);
	glBindTexture(target, t.m_name);
	// Rows are tightly packed. With GL's default alignment of 4, a 3-pixel RGB8 row of 9 bytes
	// would be read as 12 and the image would shear.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
	// GL expects a mipmap chain down to 1x1 unless told where it ends; without this limit a
	// shorter chain would be incomplete when sampled with a mipmap filter.
	glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
	glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels < 2 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	// Clamping keeps filtering at a face's border from blending in texels of its opposite edge.
	if(type == CUBE) {
		glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	}

	int dimensions = dimensionsOf(type);
	int w = width, h = height, d = depth;
	for(int level = 0; level < levels; ++level) {
		if(type == CUBE) {
			for(int face = 0; face < 6; ++face) {
				// Cube pointers are grouped by level, then by face: face 2 of level 1 is data[8].
				// A null pointer allocates the image without filling it.
				const void* faceData = data ? data[level * 6 + face] : nullptr;
				specify(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 2, level, format, w, h, 1, faceData);
			}
		}
		else specify(target, dimensions, level, format, w, h, d, data ? data[level] : nullptr);
		GL_CHECK_ERROR;
		// Array layers keep their count on every level
		if(w > 1) w /= 2;
		// For ARRAY1D the height is the layer count, and for ARRAY2D the depth is, so neither is
		// halved. Other sides halve, rounding down, and stop at 1: 5, 2, 1, 1.
		if(h > 1 && type != ARRAY1D) h /= 2;
		if(d > 1 && type != ARRAY2D) d /= 2;
	}
	return t;
}

Texture Texture::create(Type type, int width, int height, int depth, Format format, const void* data, bool mipmaps) {
	// A cube map needs six face pointers: its faces lie one behind the other
	const void* faces[6] = { data, nullptr, nullptr, nullptr, nullptr, nullptr };
	// The offsets are only computed for real data; added to null they would give pointers that
	// look valid, and GL would read from them instead of just allocating.
	if(type == CUBE && data) {
		size_t faceSize = getDataSize(format, width, height, 1);
		for(int i = 1; i < 6; ++i) faces[i] = (const char*)data + faceSize * i;
	}
	Texture t = create(type, width, height, depth, format, faces, 1);
	if(mipmaps && t.m_format == format) {
		int smallest = width < height ? width : height;
		// The shorter side sets the last level: 256x64 gives log2(64) = 6, so the chain ends at
		// 4x1 instead of going on to 1x1.
		int maxLevel = smallest > 1 ? (int)std::floor(std::log2((double)smallest)) : 0;
		unsigned target = getTarget(type);
		glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, maxLevel);
		// Works on the texture that create left bound, so nothing may bind another one in between.
		glGenerateMipmap(target);
		GL_CHECK_ERROR;
	}
	return t;
}

Texture Texture::create2D(int width, int height, Format format, const void* data, bool mipmaps) {
	return create(TEX2D, width, height, 1, format, data, mipmaps);
}

Texture Texture::createFromChannels(int width, int height, int channels, const void* data, bool mipmaps) {
	if(channels < 1 || channels > 4) return Texture();
	// The cast relies on R8, RG8, RGB8 and RGBA8 being formats 1 to 4, which the range check above
	// guards.
	return create2D(width, height, (Format)channels, data, mipmaps);
}

Texture Texture::wrap(unsigned name, Type type) {
	Texture t;
	t.m_name = name;
	t.m_type = type;
	unsigned target = getTarget(type);
	if(!target) return t;
	glBindTexture(target, name);
	// A level's size cannot be queried on the cube map target itself, so the first face answers
	// for the whole map.
	unsigned query = type == CUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
	GLint width = 0, height = 0, internal = 0;
	glGetTexLevelParameteriv(query, 0, GL_TEXTURE_WIDTH, &width);
	glGetTexLevelParameteriv(query, 0, GL_TEXTURE_HEIGHT, &height);
	glGetTexLevelParameteriv(query, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
	GL_CHECK_ERROR;
	t.m_width = width;
	t.m_height = height;
	for(int i = 1; i < FORMAT_COUNT; ++i) {
		if(formats[i].internal == (unsigned)internal) {
			t.m_format = (Format)i;
			break;
		}
	}
	return t;
}

bool Texture::setData(int width, int height, Format format, const void* data, int level) {
	if(getInternalFormat(format) == 0) {
		printf("Error: Invalid texture format %d\n", (int)format);
		return false;
	}
	// A cube map is refused because its images are specified per face, and there is no face
	// argument here.
	if(m_type == CUBE || !m_name) return false;
	bind();
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	specify(getTarget(), dimensionsOf(m_type), level, format, width, height, 1, data);
	GL_CHECK_ERROR;
	return true;
}

bool Texture::setLayerData(int width, int height, int layer, Format format, const void* data, int level) {
	// A partial update cannot convert storage, so the format must be the one the texture was made
	// with.
	if(format != m_format || !m_name) return false;
	const FormatInfo& f = info(format);
	unsigned target = getTarget();
	bool compressed = isCompressed(format);
	switch(m_type) {
	case TEX3D:
	case ARRAY2D:
		bind();
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		// The layer goes in as the z offset with a depth of 1, which leaves the other layers
		// untouched.
		if(compressed) glCompressedTexSubImage3D(target, level, 0, 0, layer, width, height, 1, f.internal, (GLsizei)getDataSize(format, width, height, 1), data);
		else glTexSubImage3D(target, level, 0, 0, layer, width, height, 1, f.pixel, f.type, data);
		break;
	case ARRAY1D: // a layer is one row
		bind();
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		if(compressed) glCompressedTexSubImage2D(target, level, 0, layer, width, 1, f.internal, (GLsizei)getDataSize(format, width, 1, 1), data);
		else glTexSubImage2D(target, level, 0, layer, width, 1, f.pixel, f.type, data);
		break;
	default: // no layers
		return false;
	}
	GL_CHECK_ERROR;
	return true;
}

bool Texture::setSubData(int x, int y, int width, int height, Format format, const void* data, int level) {
	if(m_type != TEX2D || format != m_format || !m_name) return false;
	const FormatInfo& f = info(format);
	bind();
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// For block-compressed data x and y must be multiples of 4, as must the width and height
	// unless the region reaches the edge of the level.
	if(isCompressed(format)) glCompressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.internal, (GLsizei)getDataSize(format, width, height, 1), data);
	else glTexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, f.pixel, f.type, data);
	GL_CHECK_ERROR;
	return true;
}

// Averages 2x2 pixels on the CPU to make the levels below the base, which is not uploaded here.
// The target texture must already be bound to GL_TEXTURE_2D. Returns the level count including the
// base: 8x4 yields 4x2 and 2x1, so 3.
int Texture::buildMipmaps(unsigned glFormat, const void* data) {
	int bpp = channelsOf(glFormat);
	if(bpp == 0) {
		printf("Error: Cannot build mipmaps for pixel format 0x%x\n", glFormat);
		return 1;
	}
	if(!data) return 1;
	int w = m_width, h = m_height;
	std::vector<unsigned char> scratch[2];
	const unsigned char* src = (const unsigned char*)data;
	int level = 0;
	while(w >= 2 && h >= 2) {
		int nw = w / 2, nh = h / 2;
		// The two buffers alternate, so resizing the output never touches the one src still points
		// into.
		std::vector<unsigned char>& out = scratch[level & 1];
		out.resize((size_t)nw * nh * bpp);
		size_t row = (size_t)w * bpp;
		for(int y = 0; y < nh; ++y) {
			const unsigned char* a = src + (size_t)y * 2 * row;
			const unsigned char* b = a + row;
			unsigned char* o = out.data() + (size_t)y * nw * bpp;
			for(int x = 0; x < nw * bpp; ++x) {
				// Maps an output byte to the same channel of the left source pixel. With bpp 3, x
				// = 4 is channel 1 of pixel 1, giving 1 * 2 * 3 + 1 = 7; the right neighbour is at
				// 10.
				int i = (x / bpp) * 2 * bpp + x % bpp;
				o[x] = (unsigned char)((a[i] + a[i + bpp] + b[i] + b[i + bpp]) >> 2);
			}
		}
		++level;
		glTexImage2D(GL_TEXTURE_2D, level, glFormat, nw, nh, 0, glFormat, GL_UNSIGNED_BYTE, out.data());
		src = out.data();
		w = nw;
		h = nh;
	}
	return level + 1;
}

void Texture::destroy() {
	// NONE marks a texture with nothing to release; resetting to it below makes a second call do
	// nothing.
	if(m_format == NONE) return;
	glDeleteTextures(1, &m_name);
	m_name = 0;
	m_format = NONE;
	m_width = m_height = m_depth = 0;
}

void Texture::setFilter(unsigned minFilter, unsigned magFilter) {
	bind();
	glTexParameteri(getTarget(), GL_TEXTURE_MIN_FILTER, minFilter);
	glTexParameteri(getTarget(), GL_TEXTURE_MAG_FILTER, magFilter);
}

void Texture::setFilter(Filter preset) {
	switch(preset) {
	// Only magnification is nearest; a shrunken texture is still smoothed.
	case NEAREST: setFilter(GL_LINEAR, GL_NEAREST); break;
	case BILINEAR: setFilter(GL_LINEAR, GL_LINEAR); break;
	case TRILINEAR: setFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR); break;
	case ANISOTROPIC:
		setFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
		glTexParameterf(getTarget(), GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
		break;
	}
}

void Texture::setWrap(Wrap s, Wrap t, Wrap r) {
	// Static, so the lambda can use it without a capture. The order must match Wrap, and values
	// outside it fall back to repeating.
	static const int modes[] = { GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER };
	auto mode = [](Wrap w) { return (unsigned)w < 3 ? modes[w] : GL_REPEAT; };
	bind();
	glTexParameteri(getTarget(), GL_TEXTURE_WRAP_S, mode(s));
	glTexParameteri(getTarget(), GL_TEXTURE_WRAP_T, mode(t));
	glTexParameteri(getTarget(), GL_TEXTURE_WRAP_R, mode(r));
}

void Texture::setBorderColour(float r, float g, float b, float a) {
	float colour[4] = { r, g, b, a };
	bind();
	// Has a visible effect only where a wrap mode is GL_CLAMP_TO_BORDER.
	glTexParameterfv(getTarget(), GL_TEXTURE_BORDER_COLOR, colour);
}

void Texture::bind() const { glBindTexture(getTarget(), m_name); }

void Texture::bind(int unit) const {
	glActiveTexture(GL_TEXTURE0 + unit);
	bind();
	// Goes back to unit 0, since the plain bind and the setters act on whichever unit is active.
	glActiveTexture(GL_TEXTURE0);
}

void FixedFunctionMaterial::apply() const {
	int last = -1;
	for(int i = 0; i < 16; ++i) {
		if(!textures[i].getHandle()) continue;
		// Slot 0 makes no switch, so unit 0 must be active on entry.
		if(i > 0) glActiveTexture(GL_TEXTURE0 + i);
		textures[i].bind();
		last = i;
	}
	// Skipped when only slot 0 was bound, as the unit never changed. GL_TEXTURE_2D is enabled per
	// unit, so the switch back must come before the enable below.
	if(last != 0) glActiveTexture(GL_TEXTURE0);
	if(last >= 0) glEnable(GL_TEXTURE_2D);
	else glDisable(GL_TEXTURE_2D);
	// The current colour serves drawing without lighting; the material values below serve drawing
	// with it.
	glColor4fv(diffuse);
	glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
	glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

}
