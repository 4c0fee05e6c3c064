/*
 * Collects 2D drawing requests into batches and draws them with OpenGL in fewer calls. Between
 * begin and end, a draw method asks getBatch for a batch with the right texture, line width and a
 * usable clip, then appends transformed vertices and 16-bit indices to it. A grid of cells
 * remembers what the batches show, so that a request joins an earlier batch only when no later one
 * has drawn over its area. end copies the batches into GL buffers, recycles them and draws the
 * buffers in order. The current transform and the clip stack are shared state that requests read
 * as they are made.
 */
#include <base/gui/renderer.h>
#include <base/print.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/iconlist.h>
#include <base/opengl.h>
#include <base/shader.h>
#include "gui/rectops.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gui {

namespace {
// Indices are 16 bits: a batch holds at most this many vertices
const size_t BATCH_VERTEX_LIMIT = 65536;
// Bit 16 of an image argument: the low 16 bits are a GL texture (font textures)
const int TEXTURE_FLAG = 0x10000;

// One program for every renderer of a context, and the context it was made in
unsigned shaderProgram = 0;
unsigned shaderContext = 0;
int transformLocation = -1;

bool transparent(unsigned colour) {
	return (colour & 0xff000000u) == 0;
}

// Integers whose sum of two is still exact as a float
inline bool exactInFloat(int v) {
	return v > -(1 << 23) && v < (1 << 23);
}

// Two triangles of the quad whose four vertices start at base
template<class Indices> void addQuadIndices(Indices& indices, unsigned short base) {
	// For base 8 the triangles are 8, 10, 9 and 9, 10, 11, so the corners must be appended row by
	// row.
	unsigned short* p = indices.append(6);
	p[0] = base;
	p[1] = p[4] = (unsigned short)(base + 2);
	p[2] = p[3] = (unsigned short)(base + 1);
	p[5] = (unsigned short)(base + 3);
}
}

// Image 0 is a single white texel, which the shader multiplies by the vertex colour to give plain
// colour. Rectangles, lines and polygons draw with it and imageEntry falls back to it, so it has
// to be added first.
Renderer::Renderer() {
	m_shader = createShader();
	const unsigned white = 0xffffffff;
	addImage("blank", 1, 1, 4, &white);
}

Renderer::~Renderer() {
	for(DrawSlot& s : m_slots) {
		glDeleteBuffers(1, &s.vertexBuffer);
		glDeleteBuffers(1, &s.indexBuffer);
		glDeleteVertexArrays(1, &s.vertexArray);
	}
	// A batch is in just one of these two lists; m_latest merely points at pending ones and owns
	// nothing.
	for(Batch* b : m_pending) delete b;
	for(Batch* b : m_spare) delete b;
	// Textures given by callers stay theirs
	for(const Image& e : m_images) {
		// An image in an atlas holds an atlas number under ATLAS_FLAG, not a texture name, so it
		// must not reach glDeleteTextures. The loop below frees the atlas textures.
		if(e.owned && !(e.texture & ATLAS_FLAG) && e.texture) glDeleteTextures(1, &e.texture);
	}
	for(const Atlas& a : m_atlases) glDeleteTextures(1, &a.texture);
}

unsigned Renderer::createShader() {
	// A program of an earlier context went with it; its name may be another program's in this one
	if(shaderProgram && shaderContext == base::getGLContextCount() && glIsProgram(shaderProgram)) return shaderProgram;
	// Colours are 0xAARRGGBB integers read as four bytes. On a little-endian machine 0xff204060
	// arrives as 60 40 20 ff, and the bgra swizzle puts red first again.
	static const char* vertexSource = "attribute vec2 vertex;attribute vec2 texcoord;attribute vec4 colour;uniform mat4 transform;"
		"varying vec2 uv;varying vec4 col;void main() { gl_Position=transform*vec4(vertex.xy,0,1); col=colour.bgra; uv=texcoord; }";
	static const char* fragmentSource = "varying vec2 uv;varying vec4 col;uniform sampler2D image;"
		"void main() { gl_FragColor = col * texture2D(image, uv); }";
	unsigned program = glCreateProgram();
	const char* sources[2] = { vertexSource, fragmentSource };
	const unsigned stages[2] = { GL_VERTEX_SHADER, GL_FRAGMENT_SHADER };
	for(int i = 0; i < 2; ++i) {
		unsigned shader = glCreateShader(stages[i]);
		glShaderSource(shader, 1, &sources[i], nullptr);
		glCompileShader(shader);
		glAttachShader(program, shader);
		glDeleteShader(shader);		// freed with the program
	}
	// Locations take effect when the program is linked, so they are bound before that. The numbers
	// must match the attribute pointers in uploadBatches.
	glBindAttribLocation(program, 0, "vertex");
	glBindAttribLocation(program, 3, "texcoord");
	glBindAttribLocation(program, 4, "colour");
	glLinkProgram(program);
	char log[1024];
	int length = 0;
	glGetProgramInfoLog(program, sizeof(log), &length, log);
	if(length > 0) base::printLines(base::Name(log));
	shaderProgram = program;
	shaderContext = base::getGLContextCount();
	// The location belongs to this program
	transformLocation = glGetUniformLocation(program, "transform");
	GL_CHECK_ERROR;
	return program;
}

// ------------------------------------------------------------------------------------------

Rect Renderer::transformRect(const Rect& rect) const {
	const Transform2D& t = m_transform;
	// Widgets mostly sit at whole-pixel offsets without scale: nothing to round
	if(t.m0 == 1 && t.m3 == 1 && t.m1 == 0 && t.m2 == 0 && t.tx == (float)(int)t.tx && t.ty == (float)(int)t.ty) {
		return Rect(rect.x + (int)t.tx, rect.y + (int)t.ty, rect.width, rect.height);
	}
	float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
	// Rounds outwards so that no touched pixel is lost: at scale 1.5, x 1 and width 1 span 1.5 to
	// 3 and become x 1, width 2.
	if(!t.hasRotation()) {
		int x = (int)std::floor(t.transformX(x0, y0));
		int y = (int)std::floor(t.transformY(x0, y0));
		return Rect(x, y, (int)std::ceil(t.transformX(x1, y1)) - x, (int)std::ceil(t.transformY(x1, y1) - y));
	}
	// All four corners: a rotated rectangle's diagonal alone does not bound it
	float xs[4] = { x0, x1, x0, x1 }, ys[4] = { y0, y0, y1, y1 };
	int minX = 0, minY = 0, maxX = 0, maxY = 0;
	for(int i = 0; i < 4; ++i) {
		int px = (int)std::floor(t.transformX(xs[i], ys[i]));
		int py = (int)std::floor(t.transformY(xs[i], ys[i]));
		if(i == 0 || px < minX) minX = px;
		if(i == 0 || py < minY) minY = py;
		if(i == 0 || px > maxX) maxX = px;
		if(i == 0 || py > maxY) maxY = py;
	}
	// Both ends were rounded down, so one is added to cover the far fraction: 2.3 to 7.6 gives 2
	// and 7, and a width of 6 reaches 8.
	return Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

const Renderer::Image& Renderer::imageEntry(int index) const {
	return validImage(index) ? m_images[index] : m_images[0];
}

// Opens a batch at the end of the drawing order. Its order is its index in m_pending and stays
// valid because that list only grows until end empties it. The new batch takes the place of
// replaces in m_latest, which so keeps one entry for each pair of texture and line width.
Renderer::Batch* Renderer::newBatch(const Rect& bounds, unsigned texture, float lineWidth, const Rect& clip, Batch* replaces) {
	Batch* b;
	if(m_spare.empty()) b = new Batch;
	else {
		b = m_spare.back();
		m_spare.pop_back();
	}
	b->vertices.clear();
	b->indices.clear();
	b->bounds = bounds;
	b->texture = texture;
	b->lineWidth = lineWidth;
	b->clip = clip;
	b->order = (int)m_pending.size();
	m_pending.push_back(b);
	bool replaced = false;
	for(Batch*& latest : m_latest) {
		if(latest == replaces) {
			latest = b;
			replaced = true;
			break;
		}
	}
	if(!replaced) m_latest.push_back(b);
	return b;
}

// Finds the batch a request may be appended to, or opens one. Null means there is nothing to draw:
// a negative image, an empty clip stack, or a rectangle that misses the clip. vertexCount is the
// room that is checked for; addText, which may append more, checks again as it goes.
Renderer::Batch* Renderer::getBatch(const Rect& rect, int image, float lineWidth, int vertexCount) {
	if(image < 0 || m_clip.empty()) return nullptr;
	const Rect r = transformRect(rect);
	const Rect c = m_clip.back();
	if(!overlaps(r, c)) return nullptr;

	unsigned texture;
	if(image & TEXTURE_FLAG) texture = image & 0xffff;
	else {
		unsigned word = imageEntry(image).texture;
		texture = (word & ATLAS_FLAG) ? m_atlases[word & ~ATLAS_FLAG].texture : word;
	}

	Batch* latest = nullptr;
	for(Batch* b : m_latest) {
		if(b->texture == texture && b->lineWidth == lineWidth) {
			latest = b;
			break;
		}
	}
	// Without a batch of this kind the last batch's clip is compared instead, so that a new batch
	// can take it over and end need not change the scissor.
	const Rect k = latest ? latest->clip : !m_pending.empty() ? m_pending.back()->clip : c;
	const Rect visible = cut(r, c);

	Batch* candidate = nullptr;
	Rect clip = c;
	if(k == c) {
		candidate = latest;
	}
	else if(!inside(visible, k)) {
		// A wider clip lower on the stack that shows the same part of the request batches better
		int i = (int)m_clip.size() - 1;
		while(i > 1 && inside(cut(r, m_clip[i - 1]), c)) --i;
		clip = m_clip[i];
	}
	else if(inside(cut(r, k), c)) {
		// Of this request, k shows nothing that c would hide, so it can stand in for c.
		candidate = latest;
		clip = k;
	}
	else if(latest) {
		// The batch's clip lets through too much of this request. It is replaced by c only if the
		// bounds of that batch and of all after it lie within c, so that c cuts nothing inside
		// those bounds.
		bool widen = true;
		for(size_t i = latest->order; i < m_pending.size() && widen; ++i) widen = inside(m_pending[i]->bounds, c);
		if(widen) {
			for(size_t i = latest->order; i < m_pending.size(); ++i) m_pending[i]->clip = c;
			candidate = latest;
		}
	}

	if(candidate) {
		// Closed before the request's own vertices would take its indices past 16 bits
		if(candidate->vertices.size() + (size_t)vertexCount > BATCH_VERTEX_LIMIT) candidate = nullptr;
		// Drawing into it would put this under content that later batches draw
		else if(coveredAfter(r, candidate->order)) candidate = nullptr;
	}

	Batch* batch;
	if(candidate) {
		batch = candidate;
		if(r.width > 0 && r.height > 0) batch->bounds.include(r);
	}
	else batch = newBatch(r, texture, lineWidth, clip, latest);
	// Recorded for joined batches as well, or a later request could end up beneath this one.
	indexVisible(visible, batch->order);
	return batch;
}

namespace {
const int CELL = 32;
const int CELL_LIMIT = 256;		// per axis; larger GUIs share the last cells
// Clamped at both ends: with 256 cells, -5 lands in cell 0, 70 in cell 2 and 9000 in cell 255.
// Sharing a cell only lengthens the search, as coveredAfter compares the rectangles themselves.
int cellOf(int v, int count) {
	int c = v < 0 ? 0 : v / CELL;
	return c < count ? c : count - 1;
}
}

void Renderer::indexVisible(const Rect& visible, int order) {
	if(visible.width <= 0 || visible.height <= 0 || m_cellHeads.empty()) return;
	const int x0 = cellOf(visible.x, m_cellsX), x1 = cellOf(visible.x + visible.width - 1, m_cellsX);
	const int y0 = cellOf(visible.y, m_cellsY), y1 = cellOf(visible.y + visible.height - 1, m_cellsY);
	for(int y = y0; y <= y1; ++y) {
		for(int x = x0; x <= x1; ++x) {
			const int cell = y * m_cellsX + x;
			int& head = m_cellHeads[cell];
			// Each cell heads a linked list through m_cellEntries, newest first and ended by -1. A
			// rectangle that spans several cells gets an entry in each.
			m_cellEntries.push_back({ visible, order, head });
			head = (int)m_cellEntries.size() - 1;
			if(order > m_cellLatest[cell]) m_cellLatest[cell] = order;
		}
	}
}

bool Renderer::coveredAfter(const Rect& r, int order) const {
	// Nothing can lie over the latest batch
	if(order + 1 >= (int)m_pending.size()) return false;
	if(r.width <= 0 || r.height <= 0 || m_cellHeads.empty()) return false;
	const int x0 = cellOf(r.x, m_cellsX), x1 = cellOf(r.x + r.width - 1, m_cellsX);
	const int y0 = cellOf(r.y, m_cellsY), y1 = cellOf(r.y + r.height - 1, m_cellsY);
	for(int y = y0; y <= y1; ++y) {
		for(int x = x0; x <= x1; ++x) {
			const int cell = y * m_cellsX + x;
			if(m_cellLatest[cell] <= order) continue;
			for(int e = m_cellHeads[cell]; e >= 0; e = m_cellEntries[e].next) {
				const CellEntry& entry = m_cellEntries[e];
				// Entries follow the order of requests, not of batches, as a request may join an
				// earlier batch. One that fails this test therefore says nothing about the next.
				if(entry.order > order && overlaps(entry.rect, r)) return true;
			}
		}
	}
	return false;
}

void Renderer::addQuad(const Rect& dst, int image, const Rect& src, const unsigned* colours, bool perCorner) {
	if(!perCorner && transparent(colours[0])) return;
	Batch* batch = getBatch(dst, image, 0);
	if(!batch) return;
	const Image& img = imageEntry(image);
	const Transform2D& t = m_transform;
	float x0 = dst.x, y0 = dst.y, x1 = dst.x + dst.width, y1 = dst.y + dst.height;
	// Moved in by half a step at either edge, which keeps filtering off the neighbouring texels.
	// With iu 0.25 and uo 0, a source at 0 of width 2 gives 0.125 and 0.375; a width of 1 gives
	// the same coordinate twice.
	float u0 = src.x * img.iu + img.uo + img.iu / 2, u1 = (src.x + src.width) * img.iu + img.uo - img.iu / 2;
	float v0 = src.y * img.iv + img.vo + img.iv / 2, v1 = (src.y + src.height) * img.iv + img.vo - img.iv / 2;
	unsigned short base = (unsigned short)batch->vertices.size();
	const float px[4] = { x0, x1, x0, x1 }, py[4] = { y0, y0, y1, y1 };
	const float pu[4] = { u0, u1, u0, u1 }, pv[4] = { v0, v0, v1, v1 };
	Vertex* v = batch->vertices.append(4);
	for(int i = 0; i < 4; ++i) {
		v[i] = { t.transformX(px[i], py[i]), t.transformY(px[i], py[i]), pu[i], pv[i], colours[perCorner ? i : 0] };
	}
	addQuadIndices(batch->indices, base);
}

void Renderer::drawRect(const Rect& rect, unsigned colour) {
	addQuad(rect, 0, Rect(0, 0, 1, 1), &colour, false);
}

void Renderer::drawImageSource(int image, const Rect& rect, const Rect& src, float angle, unsigned colour) {
	if(angle == 0) {
		addQuad(rect, image, src, &colour, false);
		return;
	}
	// getBatch and addQuad both read m_transform, so the rotation is put there for the call and
	// taken out afterwards. Read from the right, it moves the centre to the origin, turns, and
	// moves back. The halves are whole numbers: x 10 and width 5 turn about 12.
	Transform2D saved = m_transform;
	float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
	m_transform = saved * Transform2D::translation(cx, cy) * Transform2D::rotation(angle) * Transform2D::translation(-cx, -cy);
	addQuad(rect, image, src, &colour, false);
	m_transform = saved;
}

void Renderer::drawImage(int image, const Rect& rect, float angle, unsigned rgb, float alpha) {
	// Alpha outside 0..1 would wrap around
	float a = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
	// The alpha is or'ed in, so rgb must come with a clear top byte. An alpha of 0.5 becomes 127,
	// or 0x7f.
	unsigned colour = rgb | (unsigned)(int)(255 * a) << 24;
	Rect src = validImage(image) ? Rect(0, 0, m_images[image].width, m_images[image].height) : Rect();
	drawImageSource(image, rect, src, angle, colour);
}

void Renderer::drawImage(int image, const Rect& rect, unsigned colour1, unsigned colour2, bool vertical) {
	// Corners run top left, top right, bottom left, bottom right, so this blends from left to
	// right. The vertical case becomes colour1, colour1, colour2, colour2.
	unsigned colours[4] = { colour1, colour2, colour1, colour2 };
	if(vertical) {
		colours[1] = colour1;
		colours[2] = colour2;
	}
	Rect src = validImage(image) ? Rect(0, 0, m_images[image].width, m_images[image].height) : Rect();
	addQuad(rect, image, src, colours, true);
}

void Renderer::drawIcon(const IconList* icons, int icon, const Rect& rect, float angle, unsigned colour) {
	if(!icons) return;
	const Rect* src = icons->getIconRect(icon);
	if(!src) return;
	drawImageSource(icons->getImage(), rect, *src, angle, colour);
}

// ------------------------------------------------------------------------------------------

void Renderer::drawSkin(const Skin* skin, const Rect& rect, unsigned colour, int state, const char* caption) {
	if(!skin || rect.width <= 0 || rect.height <= 0) return;
	const Skin::State& s = skin->getState(state);
	if(s.border.left || s.border.top || s.border.right || s.border.bottom) drawNinePart(rect, skin->image, skin, state, colour);
	else addQuad(rect, skin->image, s.rect, &colour, false);
	if(caption && caption[0]) drawText(rect, caption, 0, skin, state);
}

void Renderer::drawNinePart(const Rect& dst, int image, const Skin* skin, int state, unsigned colour) {
	if(transparent(colour)) return;
	Batch* batch = getBatch(dst, image, 0, 16);
	if(!batch) return;
	const Skin::State& s = skin->getState(state);
	const Rect& src = s.rect;
	int left = s.border.left, top = s.border.top, right = s.border.right, bottom = s.border.bottom;
	// Borders wider than the rectangle shrink in proportion
	if(dst.width < left + right) {
		// The left border takes what remains, so the two fill the width exactly despite rounding:
		// borders of 10 and 20 in a width of 15 become 5 and 10.
		right = right * dst.width / (left + right);
		left = dst.width - right;
	}
	if(dst.height < top + bottom) {
		bottom = bottom * dst.height / (top + bottom);
		top = dst.height - bottom;
	}
	const int xs[4] = { dst.x, dst.x + left, dst.x + dst.width - right, dst.x + dst.width };
	const int ys[4] = { dst.y, dst.y + top, dst.y + dst.height - bottom, dst.y + dst.height };
	// The source is cut by the same border sizes as the target, shrunk or not, so corners are
	// drawn unscaled and only the middle stretches.
	const int us[4] = { src.x, src.x + left, src.x + src.width - right, src.x + src.width };
	const int vs[4] = { src.y, src.y + top, src.y + src.height - bottom, src.y + src.height };
	const Image& img = imageEntry(image);
	const Transform2D& t = m_transform;
	float columns[4], rows[4];
	for(int i = 0; i < 4; ++i) {
		columns[i] = t.transformX(xs[i], ys[i]);
		rows[i] = t.transformY(xs[i], ys[i]);
	}
	unsigned short base = (unsigned short)batch->vertices.size();
	Vertex* v = batch->vertices.append(16);
	for(int j = 0; j < 4; ++j) {
		for(int i = 0; i < 4; ++i) *v++ = { columns[i], rows[j], us[i] * img.iu + img.uo, vs[j] * img.iv + img.vo, colour };
	}
	unsigned short* out = batch->indices.append(54);
	for(int j = 0; j < 3; ++j) {
		for(int i = 0; i < 3; ++i, out += 6) {
			// Row j, column i of the grid is vertex j * 4 + i. The part at row 1, column 2 uses 6,
			// 10, 7 and 7, 10, 11 from base.
			const unsigned short v = (unsigned short)(base + j * 4 + i);
			out[0] = v;
			out[1] = out[4] = (unsigned short)(v + 4);
			out[2] = out[3] = (unsigned short)(v + 1);
			out[5] = (unsigned short)(v + 5);
		}
	}
}

// ------------------------------------------------------------------------------------------

Point Renderer::drawText(const Point& pos, const char* text, int length, const Font* font, int size, unsigned colour) {
	if(transparent(colour)) return pos;
	return addText(pos, font, size, colour, text, length);
}

Point Renderer::drawText(const Point& pos, const Font* font, int size, unsigned colour, const char* text, int length) {
	return drawText(pos, text, length, font, size, colour);
}

Point Renderer::drawText(const Point& pos, const char* text, int length, const Skin* skin, int state) {
	if(!skin) return pos;
	const Skin::State& s = skin->getState(state);
	if(transparent(s.foreColour)) return pos;
	// The text offset is taken off the returned end again, so a caller can pass the result as pos
	// for the next piece without the offset adding up.
	return addText(pos + s.textPos, skin->font, skin->fontSize, s.foreColour, text, length) - s.textPos;
}

Point Renderer::drawText(const Rect& rect, const char* text, int length, const Skin* skin, int state) {
	if(!skin) return rect.position();
	const Point& offset = skin->getState(state).textPos;
	// 5 means left and top, where placeText has no use for the extent, so the text is not
	// measured. Without a font this path is taken too, which keeps the next line from using a null
	// pointer.
	const int align = skin->font ? skin->fontAlign : 5;
	const Point extent = align != 5 ? skin->font->getTextSize(text, skin->fontSize, length ? length : -1) : Point(0, 0);
	// The point form adds the text offset once more
	return drawText(placeText(rect, extent, align, offset) - offset, text, length, skin, state);
}

// For x, the low two bits of align give 2 for the right edge and 3 for the centre; for y, the next
// two give 8 for the bottom and 12 for the centre. Other values mean left or top. A rectangle at
// 10 of width 100, with text 40 wide and an offset of 2, gives 14, 66 or 44.
Point Renderer::placeText(const Rect& rect, const Point& extent, int align, const Point& offset) {
	Point pos(rect.x + 2 * offset.x, rect.y + 2 * offset.y);
	switch(align & 3) {
		case 2: pos.x = rect.x + rect.width - extent.x - 2 * offset.x; break;
		case 3: pos.x = rect.x + rect.width / 2 - extent.x / 2 + 2 * offset.x; break;
	}
	switch(align & 12) {
		case 8: pos.y = rect.y + rect.height - extent.y - 2 * offset.y; break;
		case 12: pos.y = rect.y + rect.height / 2 - extent.y / 2 + 2 * offset.y; break;
	}
	return pos;
}

// Draws text and returns where the pen ends up. The glyphs are collected and measured first
// because getBatch needs the full rectangle to choose a batch; only then are quads made for those
// within the clip.
Point Renderer::addText(const Point& pos, const Font* font, int size, unsigned colour, const char* text, int length) {
	if(!font || !text) return pos;
	const Font::Size* entry = font->findSize(size);

	// One pass reads the code points, keeping their glyphs (null for a line break) for the drawing
	// below, and measures the text as Font::getTextSize does
	std::vector<const Font::Glyph*>& glyphs = m_textGlyphs;
	glyphs.clear();
	Point extent;
	const float k = entry && entry->size > 0 ? (float)size / entry->size : 0;
	if(text[0] && entry && entry->size > 0) {
		int height = (int)(entry->lineHeight * k);
		int widest = 0, width = 0;
		const char* p = text;
		unsigned c;
		const Font::GlyphRange* common = entry->ranges.empty() ? nullptr : &entry->ranges[0];
		// n counts code points, not bytes. A length of 0 or less reads up to the terminator.
		for(int n = 0; length <= 0 || n < length; ++n) {
			// Plain ASCII is read here; the rest, and the terminator, through the decoder
			const unsigned char byte = (unsigned char)*p;
			// One comparison accepts 1 to 127: for 0 the unsigned subtraction wraps to a huge
			// number, and bytes from 128 on are too large.
			if(byte - 1u < 0x7fu) {
				c = byte;
				++p;
			}
			else if(!nextCodePoint(p, c)) break;
			if(c == '\n') {
				height = (int)(entry->lineHeight * k + height);
				if(width > widest) widest = width;
				width = 0;
				glyphs.push_back(nullptr);
			}
			else {
				// Most code points lie in the first range, where the lookup would find them first
				const Font::Glyph& g = common && c >= common->first && c - common->first < common->glyphs.size() ?
					common->glyphs[c - common->first] : Font::getGlyph(entry, c);
				// At the built size the sum is exact in integers while it stays within float precision
				if(k == 1 && exactInFloat(width) && exactInFloat(g.w)) width += g.w;
				else width = (int)(g.w * k + width);
				glyphs.push_back(&g);
			}
		}
		extent = Point(width > widest ? width : widest, height);
	}

	unsigned texture = entry && entry->texture ? entry->texture : font->getTexture();
	Batch* batch = getBatch(Rect(pos, extent), (int)(texture & 0xffff) | TEXTURE_FLAG, 0);
	// Text without width but with height, such as a lone line break, ends at the start of its last
	// line. With an extent of 40 and a line height of 20, that is 20 below pos.
	if(extent.x == 0 && extent.y > 0) return Point(pos.x, pos.y + extent.y - font->getLineHeight(size));
	if(!batch) return Point(pos.x + extent.x, pos.y);
	if(!entry || entry->size <= 0) return pos;

	// The clip in the text's own coordinates
	const Transform2D& t = m_transform;
	const Rect& c = m_clip.back();
	float clipTop, clipBottom, clipLeft, clipRight;
	if(!t.hasRotation()) {
		// Undoing the transform once for the clip is cheaper than applying it to each glyph before
		// the test. With tx 100 and m0 2, a clip from 120 to 300 becomes 10 to 100.
		clipLeft = (c.x - t.tx) / t.m0;
		clipRight = (c.x + c.width - t.tx) / t.m0;
		clipTop = (c.y - t.ty) / t.m3;
		clipBottom = (c.y + c.height - t.ty) / t.m3;
	}
	else {
		float ax, ay, bx, by;
		t.inverseTransform(c.position(), ax, ay);
		t.inverseTransform(Point(c.right(), c.bottom()), bx, by);
		clipLeft = std::floor(std::fmin(ax, bx));
		clipTop = std::floor(std::fmin(ay, by));
		clipRight = std::floor(std::fmax(ax, bx)) + 1;
		clipBottom = std::floor(std::fmax(ay, by)) + 1;
	}
	if(clipLeft > clipRight) std::swap(clipLeft, clipRight);
	if(clipTop > clipBottom) std::swap(clipTop, clipBottom);

	const float tw = entry->texture ? entry->textureWidth : font->getTextureWidth();
	const float th = entry->texture ? entry->textureHeight : font->getTextureHeight();
	if(tw <= 0 || th <= 0) return Point(pos.x + extent.x, pos.y);
	// Without scale or rotation a vertex is the point moved, which is what the full transform gives
	const bool moveOnly = t.m0 == 1 && t.m3 == 1 && !t.hasRotation();
	// Texture coordinates the font worked out for this very texture size are the ones divided out here
	const bool knownUV = entry->texture && entry->uvWidth == entry->textureWidth && entry->uvHeight == entry->textureHeight;
	int px = pos.x, py = pos.y;
	for(const Font::Glyph* glyph : glyphs) {
		if(!glyph) {
			py = (int)(entry->lineHeight * k + py);
			// Line breaks only move the pen down, so nothing that follows can be visible.
			if(py >= clipBottom) return Point(pos.x, py);
			px = pos.x;
			continue;
		}
		const Font::Glyph& g = *glyph;
		if(g.w == 0) continue;
		int adv = g.w, gh = g.h;
		if(k != 1 || !exactInFloat(adv) || !exactInFloat(gh)) {
			// The advance is cut to whole pixels, as the measured width was: a width of 5 at scale
			// 1.5 moves the pen by 7.
			adv = (int)(g.w * k);
			gh = (int)(g.h * k);
		}
		if(px < clipRight && clipLeft < px + adv && py < clipBottom && clipTop < py + gh) {
			// A long text continues in a new batch before its indices would overflow
			if(batch->vertices.size() + 4 > 65536) {
				batch = getBatch(Rect(px, py, adv, gh), (int)(texture & 0xffff) | TEXTURE_FLAG, 0);
				if(!batch) break;
			}
			float x0 = px, y0 = py, x1 = px + adv, y1 = py + gh;
			float u0, u1, v0, v1;
			if(knownUV) {
				u0 = g.u0;
				u1 = g.u1;
				v0 = g.v0;
				v1 = g.v1;
			}
			else {
				u0 = g.x / tw;
				u1 = (g.x + g.w) / tw;
				v0 = g.y / th;
				v1 = (g.y + g.h) / th;
			}
			unsigned short base = (unsigned short)batch->vertices.size();
			Vertex* v = batch->vertices.append(4);
			if(moveOnly) {
				const float left = x0 + t.tx, right = x1 + t.tx, top = y0 + t.ty, bottom = y1 + t.ty;
				v[0] = { left, top, u0, v0, colour };
				v[1] = { right, top, u1, v0, colour };
				v[2] = { left, bottom, u0, v1, colour };
				v[3] = { right, bottom, u1, v1, colour };
			}
			else {
				v[0] = { t.transformX(x0, y0), t.transformY(x0, y0), u0, v0, colour };
				v[1] = { t.transformX(x1, y0), t.transformY(x1, y0), u1, v0, colour };
				v[2] = { t.transformX(x0, y1), t.transformY(x0, y1), u0, v1, colour };
				v[3] = { t.transformX(x1, y1), t.transformY(x1, y1), u1, v1, colour };
			}
			addQuadIndices(batch->indices, base);
		}
		px += adv;
	}
	return Point(px, py);
}

// ------------------------------------------------------------------------------------------

namespace {
// Bounding box of points: a single point gives an empty box
Rect pointBounds(int count, const Point* points, const Point& offset) {
	int minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
	for(int i = 1; i < count; ++i) {
		if(points[i].x < minX) minX = points[i].x;
		if(points[i].x > maxX) maxX = points[i].x;
		if(points[i].y < minY) minY = points[i].y;
		if(points[i].y > maxY) maxY = points[i].y;
	}
	if(count == 1) return Rect(minX + offset.x, minY + offset.y, 0, 0);
	// Points at 3 and 7 give a width of 5, as the overlap tests treat the far edge of a rectangle
	// as outside.
	return Rect(minX + offset.x, minY + offset.y, maxX - minX + 1, maxY - minY + 1);
}
}

void Renderer::drawLine(int count, const Point* points, float width, const Point& offset, unsigned colour) {
	// One strip must stay addressable by 16-bit indices
	if(count < 1 || !points || count > 65000) return;
	// Width 0 marks triangle batches; a line is at least one pixel wide
	if(!(width > 0)) width = 1;
	// Two more than the points, for the joint to a line already in the batch.
	Batch* batch = getBatch(pointBounds(count, points, offset), 0, width, count + 2);
	if(!batch) return;
	if(batch->vertices.size() + count + 2 > 65536) batch = newBatch(batch->bounds, batch->texture, width, batch->clip, batch);
	const Transform2D& t = m_transform;
	auto add = [&](float x, float y, unsigned c) {
		batch->indices.push_back((unsigned short)batch->vertices.size());
		batch->vertices.push_back({ t.transformX(x, y), t.transformY(x, y), 0, 0, c });
	};
	if(!batch->vertices.empty()) {
		// Invisible joint from the previous line
		Vertex last = batch->vertices.back();
		// Lines in a batch form one strip. After a line A, B, a line C, D is added as B and C with
		// colour 0, then C and D in colour. The segment from B to C thus has alpha 0, which
		// blending leaves unseen. The copied vertex is already transformed, so it is pushed
		// directly.
		last.colour = 0;
		batch->indices.push_back((unsigned short)batch->vertices.size());
		batch->vertices.push_back(last);
		add(points[0].x + offset.x, points[0].y + offset.y, 0);
	}
	for(int i = 0; i < count; ++i) add(points[i].x + offset.x, points[i].y + offset.y, colour);
}

void Renderer::drawPolygon(int count, const Point* points, const Point& offset, unsigned colour) {
	if(count < 3 || !points || count > 65000) return;
	Batch* batch = getBatch(pointBounds(count, points, offset), 0, 0, count);
	if(!batch) return;
	if(batch->vertices.size() + count > 65536) batch = newBatch(batch->bounds, batch->texture, 0, batch->clip, batch);
	const Transform2D& t = m_transform;
	unsigned short base = (unsigned short)batch->vertices.size();
	for(int i = 0; i < count; ++i) {
		float x = points[i].x + offset.x, y = points[i].y + offset.y;
		batch->vertices.push_back({ t.transformX(x, y), t.transformY(x, y), 0, 0, colour });
	}
	// A fan from the first point: five points give three triangles and nine indices. This fills
	// the outline correctly only if all of it can be seen from that point, as in a convex polygon.
	for(int i = 2; i < count; ++i) {
		batch->indices.push_back(base);
		batch->indices.push_back(base + i - 1);
		batch->indices.push_back(base + i);
	}
}

// ------------------------------------------------------------------------------------------

void Renderer::pushClip(const Rect& rect) {
	// Cut by the clip beneath, so a nested clip can only shrink. Rectangles that do not meet leave
	// a zero or negative size, and uploadBatches skips batches with such a clip.
	Rect r = transformRect(rect);
	m_clip.push_back(m_clip.empty() ? r : cut(r, m_clip.back()));
}

// Ignores the clip beneath, so content can be shown outside it until the matching popClip.
void Renderer::pushUnboundedClip(const Rect& rect) {
	m_clip.push_back(transformRect(rect));
}

// Pops must match pushes: the first entry is the GUI's own rectangle, from which end takes its
// size.
void Renderer::popClip() {
	if(!m_clip.empty()) m_clip.pop_back();
}

void Renderer::begin(const Point& size, const Point& viewport) {
	m_clip.clear();
	m_clip.push_back(Rect(0, 0, size.x, size.y));
	m_viewport = viewport;
	// Rounded up so that a partial cell counts: a width of 100 gives 131 / 32 = 4 cells.
	m_cellsX = size.x > 0 ? std::min((size.x + CELL - 1) / CELL, CELL_LIMIT) : 1;
	m_cellsY = size.y > 0 ? std::min((size.y + CELL - 1) / CELL, CELL_LIMIT) : 1;
	m_cellHeads.assign((size_t)m_cellsX * m_cellsY, -1);
	m_cellLatest.assign((size_t)m_cellsX * m_cellsY, -1);
	m_cellEntries.clear();
}

// Copies each batch that shows something into a slot of GL buffers, in drawing order. Slots
// outlast the frame and are added only when there are more batches than ever before. The batches
// then go to m_spare for newBatch to reuse.
void Renderer::uploadBatches() {
	size_t used = 0;
	const Rect* previous = nullptr;
	for(Batch* b : m_pending) {
		// A batch may have no indices, as when none of a text's glyphs fell within the clip.
		if(b->indices.empty() || b->clip.width <= 0 || b->clip.height <= 0) continue;
		if(used == m_slots.size()) {
			DrawSlot s;
			glGenVertexArrays(1, &s.vertexArray);
			glGenBuffers(1, &s.vertexBuffer);
			glGenBuffers(1, &s.indexBuffer);
			glBindVertexArray(s.vertexArray);
			glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
			glEnableVertexAttribArray(0);
			glEnableVertexAttribArray(3);
			glEnableVertexAttribArray(4);
			// Position at byte 0, texture coordinates at 8 and colour at 16, scaled from 0..255 to
			// 0..1. The vertex array remembers this, so it is set once for each slot.
			glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)0);
			glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)8);
			glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (void*)16);
			glBindVertexArray(0);
			m_slots.push_back(s);
		}
		DrawSlot& s = m_slots[used++];
		// The index buffer binding belongs to the vertex array
		glBindVertexArray(s.vertexArray);
		glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer);
		glBufferData(GL_ARRAY_BUFFER, b->vertices.size() * sizeof(Vertex), b->vertices.data(), GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indexBuffer);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, b->indices.size() * sizeof(unsigned short), b->indices.data(), GL_STATIC_DRAW);
		s.indexCount = (int)b->indices.size();
		s.lineWidth = b->lineWidth;
		s.texture = b->texture;
		// An empty clip stands for the same clip as the slot before, and end then leaves the
		// scissor alone. The first slot used carries its own.
		s.clip = previous && *previous == b->clip ? Rect() : b->clip;
		previous = &b->clip;
	}
	if(used) {
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}
	// Slots left over from a busier frame keep their buffers; a count of 0 makes end pass over
	// them.
	for(size_t i = used; i < m_slots.size(); ++i) m_slots[i].indexCount = 0;
	m_latest.clear();
	m_spare.insert(m_spare.end(), m_pending.begin(), m_pending.end());
	m_pending.clear();
}

void Renderer::end() {
	m_drawCount = 0;
	if(m_clip.empty()) return;
	const int w = m_clip[0].width, h = m_clip[0].height;
	m_clip.clear();
	// A GUI without area has nothing to show and its projection would divide by zero
	if(w <= 0 || h <= 0) {
		m_latest.clear();
		m_spare.insert(m_spare.end(), m_pending.begin(), m_pending.end());
		m_pending.clear();
		return;
	}
	uploadBatches();
	if(m_slots.empty() || m_slots[0].indexCount == 0) return;

	// Stored column by column. It maps x from 0..w to -1..1 and y from 0..h to 1..-1, as y runs
	// down the GUI but up in GL. With w 800, x 400 lands on 0.
	const float projection[16] = { 2.f / w, 0, 0, 0, 0, -2.f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1 };
	GL_CHECK_ERROR;
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glDisable(GL_DEPTH_TEST);
	// Polygons come in either winding and mirrored transforms flip quads
	glDisable(GL_CULL_FACE);
	glEnable(GL_SCISSOR_TEST);
	glDepthMask(GL_FALSE);
	base::Shader::useExternalProgram(m_shader);
	glUniformMatrix4fv(transformLocation, 1, GL_FALSE, projection);
	glActiveTexture(GL_TEXTURE0);

	const int vw = m_viewport.x, vh = m_viewport.y;
	// Tracks the width GL has, taken to be 1 on entry and set back to 1 after the loop.
	float lineWidth = 1;
	for(const DrawSlot& s : m_slots) {
		if(s.indexCount <= 0) continue;
		if(s.clip.width != 0) {
			const Rect& c = s.clip;
			// Scales GUI units to pixels and counts y from the bottom, as GL does. For a GUI
			// height of 600 on 1200 pixels, y 100 and height 50 become 1200 - 300 = 900 and 100.
			glScissor(c.x * vw / w, vh - (c.y + c.height) * vh / h, c.width * vw / w, c.height * vh / h);
		}
		if(s.lineWidth != 0 && s.lineWidth != lineWidth) {
			lineWidth = s.lineWidth;
			glLineWidth(lineWidth);
		}
		glBindVertexArray(s.vertexArray);
		glBindTexture(GL_TEXTURE_2D, s.texture);
		glDrawElements(s.lineWidth == 0 ? GL_TRIANGLES : GL_LINE_STRIP, s.indexCount, GL_UNSIGNED_SHORT, nullptr);
		++m_drawCount;
	}
	if(lineWidth != 1) glLineWidth(1);
	glDisable(GL_SCISSOR_TEST);
	glBindVertexArray(0);
	glDepthMask(GL_TRUE);
	glEnable(GL_CULL_FACE);
	GL_CHECK_ERROR;
	fflush(stdout);
}

}
