#pragma once

#include <base/gui/transform2d.h>
#include <base/gui/font.h>
#include <base/rect.h>
#include <base/string.h>
#include <cstdlib>
#include <new>
#include <vector>

namespace gui {

class Skin;
class IconList;
struct ImageGenerator;

/// Batched 2D drawing of the widget toolkit. Between begin and end, requests in GUI coordinates
/// (under the current transform and clip) become textured, coloured quads or line strips that are
/// merged into as few batches as the visible result allows. Also owns the GUI's images, addressed
/// by index: cells of a shared 256 x 256 atlas or textures of their own; image 0 is white "blank".
/// Colours are 0xAARRGGBB.
class Renderer {
	public:
	Renderer();
	virtual ~Renderer();

	/// A four-state skin over a generated "default" image
	virtual Skin* createDefaultSkin(unsigned lineColour, unsigned fillColour);
	/// Rasterises a generated image, replacing one of the same name; -1 for an unknown kind
	virtual int generateImage(const char* name, const ImageGenerator* generator);
	/// -1 when the PNG file cannot be read
	virtual int loadImage(const char* file);
	virtual int addImage(const char* name, int width, int height, int channels, const void* pixels);
	virtual int createImage(const char* name, int width, int height, unsigned texture);
	/// First image of that name, -1 when none
	virtual int findImage(const char* name) const;
	virtual bool updateImage(int index, int width, int height, int channels, const void* pixels);
	virtual bool setImageTexture(int index, int width, int height, unsigned texture);
	/// The index stays valid and draws white
	virtual void destroyImage(int index);

	/// size: logical GUI size; viewport: pixels of the target
	virtual void begin(const Point& size, const Point& viewport);
	virtual void end();

	virtual void drawSkin(const Skin* skin, const Rect& rect, unsigned colour, int state, const char* caption);
	/// Returns the pen after the text; length 0 draws the whole text
	virtual Point drawText(const Point& pos, const char* text, int length, const Font* font, int size, unsigned colour);
	virtual Point drawText(const Point& pos, const char* text, int length, const Skin* skin, int state);
	/// Aligned in the rectangle by the skin's alignment
	virtual Point drawText(const Rect& rect, const char* text, int length, const Skin* skin, int state);
	/// Where text of that extent starts in the rectangle for an alignment: twice the text offset
	/// in from the edge it is aligned to (the left or top edge when centred)
	static Point placeText(const Rect& rect, const Point& extent, int align, const Point& offset);
	virtual void drawRect(const Rect& rect, unsigned colour);
	virtual void drawIcon(const IconList* icons, int icon, const Rect& rect, float angle, unsigned colour);
	/// Tinted by rgb with alpha; rotated about its centre by angle (radians)
	virtual void drawImage(int image, const Rect& rect, float angle, unsigned rgb, float alpha);
	/// A gradient from colour1 to colour2, left to right or top to bottom
	virtual void drawImage(int image, const Rect& rect, unsigned colour1, unsigned colour2, bool vertical);
	virtual void drawLine(int count, const Point* points, float width, const Point& offset, unsigned colour);
	/// Convex polygons
	virtual void drawPolygon(int count, const Point* points, const Point& offset, unsigned colour);

	Point drawText(const Point& pos, const Font* font, int size, unsigned colour, const char* text, int length = 0);

	void pushClip(const Rect& rect);
	void pushUnboundedClip(const Rect& rect);
	void popClip();
	void setTransform(const Transform2D& transform) { m_transform = transform; }
	const Transform2D& getTransform() const { return m_transform; }

	/// Folder prefix put before file names by loadImage; empty clears it
	void setImagePath(const char* path);
	int getImageCount() const { return (int)m_images.size(); }
	Point getImageSize(int index) const;
	const char* getImageName(int index) const;
	bool isImageNamed(int index) const;
	void addImageReference(int index);
	int releaseImageReference(int index);
	/// GL texture an image draws from; 0 for an invalid index
	unsigned getImageTexture(int index) const;
	/// Atlas cell of an image, false when it has a texture of its own
	bool getAtlasCell(int index, Rect& cell) const;
	/// Draw calls the last frame made
	int getDrawCount() const { return m_drawCount; }

	struct Vertex {
		float x, y, u, v;
		unsigned colour;
	};

	protected:
	static constexpr unsigned ATLAS_FLAG = 0x80000000u;		// of an image's texture word
	struct Image {
		base::String name;
		unsigned texture = 0;		// bit 31: atlas index in bits 0-30, else a GL texture
		int width = 0, height = 0;
		float iu = 1, iv = 1;		// inverse texture size
		float uo = 0, vo = 0;		// offset in the atlas
		int references = 0;
		bool owned = false;		// a texture of its own that the renderer made, deleted with it
	};
	struct Cell {
		int image, x, y, width, height;
	};
	struct Atlas {
		unsigned texture;
		int width, height;
		std::vector<Cell> cells;
	};
	/// A growable array of plain values: appends hand out room for the caller to fill, so a quad
	/// costs one capacity check instead of one per value
	template<class T> class Buffer {
		public:
		Buffer() = default;
		Buffer(const Buffer&) = delete;
		Buffer& operator=(const Buffer&) = delete;
		~Buffer() { std::free(m_data); }
		size_t size() const { return m_size; }
		bool empty() const { return m_size == 0; }
		void clear() { m_size = 0; }
		T* data() { return m_data; }
		const T* data() const { return m_data; }
		T& operator[](size_t i) { return m_data[i]; }
		const T& operator[](size_t i) const { return m_data[i]; }
		T& back() { return m_data[m_size - 1]; }
		const T* begin() const { return m_data; }
		const T* end() const { return m_data + m_size; }
		/// Room for count more values, left unwritten
		T* append(size_t count) {
			if(m_size + count > m_capacity) grow(m_size + count);
			T* p = m_data + m_size;
			m_size += count;
			return p;
		}
		void push_back(const T& value) { *append(1) = value; }
		private:
		void grow(size_t needed) {
			size_t capacity = m_capacity < 64 ? 64 : m_capacity * 2;
			if(capacity < needed) capacity = needed;
			T* grown = (T*)std::realloc(m_data, capacity * sizeof(T));
			if(!grown) throw std::bad_alloc();
			m_data = grown;
			m_capacity = capacity;
		}
		T* m_data = nullptr;
		size_t m_size = 0, m_capacity = 0;
	};
	struct Batch {
		Buffer<Vertex> vertices;
		Buffer<unsigned short> indices;
		Rect clip;
		Rect bounds;
		unsigned texture;
		float lineWidth;
		int order;		// position in the pending list
	};
	struct DrawSlot {
		Rect clip;		// width 0: keep the previous scissor
		float lineWidth = 0;
		unsigned texture = 0;
		unsigned vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
		int indexCount = 0;
	};

	static unsigned createShader();
	unsigned createTexture(int width, int height, int channels, const void* pixels, bool clamp);
	int createAtlas(int width, int height);
	bool addToAtlas(int atlas, int image, const void* pixels);
	bool removeFromAtlas(int image);
	int generateBoxImage(const char* name, const ImageGenerator& generator);
	int generateGlyphImage(const char* name, const ImageGenerator& generator);
	int storeGenerated(const char* name, int width, int height, const std::vector<unsigned char>& pixels);

	Rect transformRect(const Rect& rect) const;
	/// The batch a request of that many vertices joins, or a new one; null when nothing shows
	Batch* getBatch(const Rect& rect, int image, float lineWidth, int vertexCount = 4);
	Batch* newBatch(const Rect& bounds, unsigned texture, float lineWidth, const Rect& clip, Batch* replaces);
	void addQuad(const Rect& dst, int image, const Rect& src, const unsigned* colours, bool perCorner);
	void drawImageSource(int image, const Rect& rect, const Rect& src, float angle, unsigned colour);
	void drawNinePart(const Rect& dst, int image, const Skin* skin, int state, unsigned colour);
	Point addText(const Point& pos, const Font* font, int size, unsigned colour, const char* text, int length);
	void uploadBatches();
	const Image& imageEntry(int index) const;
	/// Visible areas of the pending batches by cell, to find whether a request would go under
	/// something a later batch draws without scanning every request of the frame
	void indexVisible(const Rect& visible, int order);
	bool coveredAfter(const Rect& rect, int order) const;
	struct CellEntry {
		Rect rect;
		int order, next;
	};
	std::vector<int> m_cellHeads;
	std::vector<int> m_cellLatest;		// the latest order indexed in each cell
	std::vector<CellEntry> m_cellEntries;
	int m_cellsX = 0, m_cellsY = 0;
	bool validImage(int index) const { return index >= 0 && index < (int)m_images.size(); }

	std::vector<Atlas> m_atlases;
	std::vector<Image> m_images;
	base::String m_imagePath;
	unsigned m_shader;
	Transform2D m_transform;
	std::vector<DrawSlot> m_slots;
	std::vector<Rect> m_clip;
	std::vector<Batch*> m_latest;		// last batch per texture and line width
	Point m_viewport;
	std::vector<Batch*> m_pending;		// in draw order
	std::vector<Batch*> m_spare;		// freed batches kept for their buffers
	std::vector<const Font::Glyph*> m_textGlyphs;		// of the text being drawn
	int m_drawCount = 0;
};

}
