#pragma once

#include <cstddef>

namespace base {

/// Record of one OpenGL texture, copied by value; whoever holds the GL texture destroys it once.
class Texture {
	public:
	enum Type : int { TEX1D, TEX2D, TEX3D, CUBE, ARRAY1D, ARRAY2D };
	enum Format : int {
		NONE, R8, RG8, RGB8, RGBA8,
		BC1, BC2, BC3, BC4, BC5,
		R32F, RG32F, RGB32F, RGBA32F,
		R16F, RG16F, RGB16F, RGBA16F,
		R11G11B10F, R5G6B5,
		D16, D24, D32, D24S8,
	};
	static constexpr int FORMAT_COUNT = 24;
	/// Sampling presets for setFilter
	enum Filter : int { NEAREST, BILINEAR, TRILINEAR, ANISOTROPIC };
	enum Wrap : int { REPEAT, CLAMP, BORDER };

	Texture() = default;

	static unsigned getInternalFormat(Format format);
	static unsigned getPixelFormat(Format format);
	static unsigned getDataType(Format format);
	static bool isCompressed(Format format);
	static bool isDepthFormat(Format format) { return format >= D16 && format <= D24S8; }
	/// Bytes of one image of that size; 0 for invalid formats
	static size_t getDataSize(Format format, int width, int height, int depth);
	/// Keyword of a format as written in data files ("" for NONE)
	static const char* getFormatName(Format format);
	/// Format of a keyword (exact, case-sensitive); NONE when unknown
	static Format getFormatFromName(const char* name);
	static unsigned getTarget(Type type);

	/// Creates a texture from level data (six faces per level for cube maps, level-major).
	/// Returns the default record on failure.
	static Texture create(Type type, int width, int height, int depth, Format format, const void* const* data, int levels);
	/// One level; a cube map reads its six faces one behind the other from data
	static Texture create(Type type, int width, int height, int depth, Format format, const void* data, bool mipmaps);
	static Texture create2D(int width, int height, Format format, const void* data = nullptr, bool mipmaps = false);
	/// 1 to 4 channels of 8 bits
	static Texture createFromChannels(int width, int height, int channels, const void* data, bool mipmaps);
	/// Record for an existing GL texture
	static Texture wrap(unsigned name, Type type);

	/// Re-specifies one level; the record keeps its size. False for cube maps.
	bool setData(int width, int height, Format format, const void* data, int level = 0);
	/// Replaces one layer of a 3D texture or texture array
	bool setLayerData(int width, int height, int layer, Format format, const void* data, int level = 0);
	/// Replaces a region of a 2D texture
	bool setSubData(int x, int y, int width, int height, Format format, const void* data, int level = 0);
	/// Builds and uploads the mipmaps of 8-bit level-0 data into the bound 2D texture; returns the level count
	int buildMipmaps(unsigned glFormat, const void* data);
	void destroy();

	void setFilter(unsigned minFilter, unsigned magFilter);
	void setFilter(Filter preset);
	void setWrap(Wrap s, Wrap t, Wrap r = REPEAT);
	void setBorderColour(float r, float g, float b, float a);

	void bind() const;
	void bind(int unit) const;

	unsigned getHandle() const { return m_name; }
	Type getType() const { return m_type; }
	Format getFormat() const { return m_format; }
	int getWidth() const { return m_width; }
	int getHeight() const { return m_height; }
	int getDepth() const { return m_depth; }
	unsigned getTarget() const { return getTarget(m_type); }

	private:
	unsigned m_name = 0;
	Type m_type = TEX2D;
	Format m_format = NONE;
	int m_width = 0;
	int m_height = 0;
	int m_depth = 0;
};

/// Colours and textures for the fixed-function pipeline.
struct FixedFunctionMaterial {
	float diffuse[4] = { 1, 1, 1, 1 };
	float ambient[4] = { 0.2f, 0.2f, 0.2f, 1 };
	float specular[4] = { 0, 0, 0, 1 };
	float shininess = 0;
	Texture textures[16];

	void apply() const;
};

}
