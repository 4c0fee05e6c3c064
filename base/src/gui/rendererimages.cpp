// The image half of the renderer: the image table, the shared atlas, generated images and the default skin
#include <base/gui/renderer.h>
#include <base/gui/imagegenerator.h>
#include <base/gui/skin.h>
#include <base/image.h>
#include <base/texture.h>
#include <base/opengl.h>
#include "gui/rectops.h"
#include <cstdio>
#include <cstring>

namespace gui {

namespace {
// Turns a pixel size into a texture coordinate step, so 4 gives 0.25. Zero and negative sizes give
// 0 rather than a division by zero, which setImageTexture relies on because it takes sizes
// unchecked.
float inverse(int v) {
	return v > 0 ? 1.f / v : 0.f;
}

bool validSize(int width, int height) {
	if(width > 0 && height > 0) return true;
	printf("Error: Invalid image size %d x %d\n", width, height);
	return false;
}

// A 0xAARRGGBB colour as the bytes red, green, blue, alpha
void putColour(unsigned char* p, unsigned colour) {
	p[0] = colour >> 16 & 0xff;
	p[1] = colour >> 8 & 0xff;
	p[2] = colour & 0xff;
	p[3] = colour >> 24;
}

// Adds delta to blue, green and red in turn, clamping each to 0..255 so that no channel spills
// into its neighbour; alpha is kept. For 0xff102030, +40 gives 0xff384858 and -30 gives
// 0xff000212.
unsigned shade(unsigned colour, int delta) {
	unsigned result = colour & 0xff000000u;
	for(int shift = 0; shift < 24; shift += 8) {
		int v = (int)(colour >> shift & 0xff) + delta;
		result |= (unsigned)(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
	}
	return result;
}

// Generated cells beyond this side are taken for bad input
const int GENERATED_LIMIT = 2048;

// Midpoint circle: calls step(x, y) for the first octant's points, from (radius, 0) to the diagonal
template<class F> void midpointCircle(int radius, F step) {
	// The sign of err decides whether the next point keeps its column or also moves one pixel
	// inwards. Radius 2 gives (2,0) and (2,1), then x falls below y and the loop ends. Callers
	// mirror the points to get the other octants.
	int x = radius, y = 0, err = 1 - radius;
	while(x >= y) {
		step(x, y);
		++y;
		if(err < 0) err += 2 * y + 1;
		else {
			--x;
			err += 2 * (y - x) + 1;
		}
	}
}
}

// Appends an entry and returns its index, the handle used everywhere else. The flag bit is
// stripped from the texture, so a new entry never claims an atlas cell; addToAtlas is what sets
// that bit.
int Renderer::createImage(const char* name, int width, int height, unsigned texture) {
	Image e;
	if(name && name[0]) e.name = name;
	e.texture = texture & ~ATLAS_FLAG;
	e.width = width;
	e.height = height;
	e.iu = inverse(width);
	e.iv = inverse(height);
	m_images.push_back(e);
	return (int)m_images.size() - 1;
}

// Tries the first atlas, then falls back to a texture of the image's own. Bad sizes and channel
// counts are refused before the table grows, so a result of -1 leaves no entry behind.
int Renderer::addImage(const char* name, int width, int height, int channels, const void* pixels) {
	if(!validSize(width, height)) return -1;
	if(channels < 1 || channels > 4) {
		printf("Error: Invalid image channel count %d\n", channels);
		return -1;
	}
	// Made on demand, so that atlas 0 exists for the call below.
	if(m_atlases.empty()) createAtlas(256, 256);
	int index = createImage(name, width, height, 0);
	// The atlas upload reads four bytes a pixel, so other channel counts can't go there. When
	// addToAtlas refuses, it has not touched the entry, and the scale set by createImage still
	// suits a separate texture.
	if(channels == 4 && addToAtlas(0, index, pixels)) return index;
	m_images[index].texture = createTexture(width, height, channels, pixels, true) & ~ATLAS_FLAG;
	// Lets destroyImage delete this texture later.
	m_images[index].owned = true;
	return index;
}

// Returns the GL name, or 0 for a bad channel count; 0 is also what an image entry holds when it
// has no texture.
unsigned Renderer::createTexture(int width, int height, int channels, const void* pixels, bool clamp) {
	if(channels < 1 || channels > 4) {
		printf("Error: Invalid image channel count %d\n", channels);
		return 0;
	}
	base::Texture t = base::Texture::createFromChannels(width, height, channels, pixels, false);
	if(clamp) t.setWrap(base::Texture::CLAMP, base::Texture::CLAMP);
	return t.getHandle();
}

// Returns the atlas index, which addToAtlas stores in the image entry in place of a GL name.
int Renderer::createAtlas(int width, int height) {
	base::Texture t = base::Texture::create2D(width, height, base::Texture::RGBA8, nullptr, false);
	t.setWrap(base::Texture::CLAMP, base::Texture::CLAMP);
	m_atlases.push_back({ t.getHandle(), width, height, {} });
	return (int)m_atlases.size() - 1;
}

// Looks for a free spot directly right of or directly below each cell already placed, and takes
// the first that fits. In a 256 x 256 atlas three 100 x 50 images land at (0,0), (100,0) and
// (0,50). The size comes from the image entry, which must be set beforehand; on false neither
// entry nor atlas has changed.
bool Renderer::addToAtlas(int atlas, int image, const void* pixels) {
	Atlas& a = m_atlases[atlas];
	Image& e = m_images[image];
	if(e.width > a.width || e.height > a.height) return false;
	auto fits = [&](int x, int y) {
		Rect r(x, y, e.width, e.height);
		if(r.right() > a.width || r.bottom() > a.height) return false;
		for(const Cell& c : a.cells) if(overlaps(r, Rect(c.x, c.y, c.width, c.height))) return false;
		return true;
	};
	int x = 0, y = 0;
	// With no cells there are no candidate spots; the image goes to (0,0), its size having been
	// checked above.
	bool found = a.cells.empty();
	for(size_t i = 0; i < a.cells.size() && !found; ++i) {
		const Cell& c = a.cells[i];
		if(fits(c.x + c.width, c.y)) { x = c.x + c.width; y = c.y; found = true; }
		else if(fits(c.x, c.y + c.height)) { x = c.x; y = c.y + c.height; found = true; }
	}
	if(!found) return false;
	// Null pixels still reserve the cell, just without an upload.
	if(pixels) {
		glBindTexture(GL_TEXTURE_2D, a.texture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, e.width, e.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
		GL_CHECK_ERROR;
	}
	// From here the texture word holds an atlas index plus the flag, not a GL name, so code
	// reading it must test ATLAS_FLAG first.
	e.texture = (unsigned)atlas | ATLAS_FLAG;
	// Scale and offset are fractions of the atlas, not of the image: a cell at x = 64 in a 256
	// wide atlas has uo = 0.25.
	e.iu = 1.f / a.width;
	e.iv = 1.f / a.height;
	e.uo = (float)x / a.width;
	e.vo = (float)y / a.height;
	a.cells.push_back({ image, x, y, e.width, e.height });
	return true;
}

// Gives up the image's cell and leaves the entry without a texture. The result tells destroyImage
// whether there was a cell. The iu and iv scales still refer to the atlas afterwards, so callers
// that go on using the entry must set them.
bool Renderer::removeFromAtlas(int image) {
	Image& e = m_images[image];
	if(!(e.texture & ATLAS_FLAG)) return false;
	std::vector<Cell>& cells = m_atlases[e.texture & ~ATLAS_FLAG].cells;
	for(size_t i = 0; i < cells.size(); ++i) {
		if(cells[i].image == image) {
			// The order of cells only affects where later searches look first, so the last one can
			// fill the hole.
			cells[i] = cells.back();
			cells.pop_back();
			break;
		}
	}
	e.texture = 0;
	e.uo = e.vo = 0;
	return true;
}

// Replaces size and pixels under the same index. An image in an atlas is placed again or moves to
// its own texture, an entry without a texture gets one, and any other texture is respecified in
// place.
bool Renderer::updateImage(int index, int width, int height, int channels, const void* pixels) {
	if(!validImage(index) || !validSize(width, height)) return false;
	if(channels < 1 || channels > 4) {
		printf("Error: Invalid image channel count %d\n", channels);
		return false;
	}
	Image& e = m_images[index];
	// Set before anything else because addToAtlas reads the new size from the entry.
	e.width = width;
	e.height = height;
	if(e.texture & ATLAS_FLAG) {
		// Read before removeFromAtlas, which clears the word holding it.
		int atlas = e.texture & ~ATLAS_FLAG;
		// The old cell is freed first so that its space can be used for the new pixels.
		removeFromAtlas(index);
		if(channels == 4 && addToAtlas(atlas, index, pixels)) return true;
		e.texture = createTexture(width, height, channels, pixels, true) & ~ATLAS_FLAG;
		e.owned = true;
		// The scales still describe the atlas and must now describe the separate texture.
		e.iu = inverse(width);
		e.iv = inverse(height);
		return true;
	}
	unsigned texture = e.texture;
	// An entry without a texture of its own gets one rather than overwriting GL's default texture
	if(!texture) {
		texture = createTexture(width, height, channels, pixels, true);
		setImageTexture(index, width, height, texture);
		// Has to follow setImageTexture, which clears the mark whenever the texture changes.
		e.owned = true;
		return true;
	}
	else {
		// Relies on the Format values for 1 to 4 being the channel counts.
		base::Texture::Format format = (base::Texture::Format)channels;
		glBindTexture(GL_TEXTURE_2D, texture);
		// Rows are tightly packed: three RGB pixels take 9 bytes, where GL's default alignment of
		// 4 would step 12 bytes per row.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		// Keeps the GL name, so everything already using this texture gets the new pixels, and the
		// ownership mark survives the call below.
		glTexImage2D(GL_TEXTURE_2D, 0, base::Texture::getInternalFormat(format), width, height, 0,
			base::Texture::getPixelFormat(format), GL_UNSIGNED_BYTE, pixels);
		GL_CHECK_ERROR;
	}
	return setImageTexture(index, width, height, texture);
}

// Makes the entry show a whole texture, scaled by its own size and with no offset. Any atlas cell
// it had is freed.
bool Renderer::setImageTexture(int index, int width, int height, unsigned texture) {
	if(!validImage(index)) return false;
	removeFromAtlas(index);
	Image& e = m_images[index];
	// Another texture is the caller's to keep
	if(e.texture != (texture & ~ATLAS_FLAG)) e.owned = false;
	e.width = width;
	e.height = height;
	e.texture = texture & ~ATLAS_FLAG;
	e.iu = inverse(width);
	e.iv = inverse(height);
	e.uo = e.vo = 0;
	return true;
}

// Index 0 is the blank image and can't be destroyed, since its values are copied here. The slot
// itself stays in the table, so the other indices remain valid.
void Renderer::destroyImage(int index) {
	if(index <= 0 || !validImage(index)) return;
	Image& e = m_images[index];
	// Only a texture the renderer made is its to delete: a caller's stays the caller's, and a
	// destroyed entry shows the blank image's texture
	if(!removeFromAtlas(index) && e.texture && e.owned) glDeleteTextures(1, &e.texture);
	// The entry is about to borrow the blank image's texture, which a second destroy must not
	// delete.
	e.owned = false;
	const Image& blank = m_images[0];
	e.name.set(nullptr);
	// If the blank image lies in an atlas, the flag is copied too. No cell carries this index, so
	// getAtlasCell then returns false for it.
	e.texture = blank.texture;
	e.width = blank.width;
	e.height = blank.height;
	e.iu = blank.iu;
	e.iv = blank.iv;
	e.uo = blank.uo;
	e.vo = blank.vo;
	e.references = 0;
}

// The image is named after the file as passed, without the image path, so findImage finds it by
// the same string. Returns -1 if nothing could be loaded.
int Renderer::loadImage(const char* file) {
	if(!file) file = "";
	// The two are joined as they are, so the image path has to bring its own trailing separator.
	base::String path = m_imagePath.empty() ? base::String(file) : m_imagePath + file;
	base::Image image = base::Image::loadPNG(path);
	if(image.empty()) return -1;
	return addImage(file, image.width, image.height, image.channels(), image.pixels);
}

void Renderer::setImagePath(const char* path) {
	m_imagePath.set(path && path[0] ? path : nullptr);
}

// Linear and case sensitive; of several images with one name the lowest index wins.
int Renderer::findImage(const char* name) const {
	if(!name) name = "";
	for(size_t i = 0; i < m_images.size(); ++i) {
		if(strcmp(m_images[i].name.str(), name) == 0) return (int)i;
	}
	return -1;
}

Point Renderer::getImageSize(int index) const {
	return validImage(index) ? Point(m_images[index].width, m_images[index].height) : Point();
}

const char* Renderer::getImageName(int index) const {
	return validImage(index) ? m_images[index].name.str() : "";
}

bool Renderer::isImageNamed(int index) const {
	return validImage(index) && !m_images[index].name.empty();
}

void Renderer::addImageReference(int index) {
	if(validImage(index)) ++m_images[index].references;
}

// Returns the references left and never goes below 0. Nothing is destroyed here, even at 0.
int Renderer::releaseImageReference(int index) {
	if(!validImage(index)) return 0;
	int& count = m_images[index].references;
	if(count > 0) --count;
	return count;
}

// Resolves the texture word to a GL name: the atlas's texture for a flagged entry, otherwise the
// word itself.
unsigned Renderer::getImageTexture(int index) const {
	if(!validImage(index)) return 0;
	unsigned word = m_images[index].texture;
	return (word & ATLAS_FLAG) ? m_atlases[word & ~ATLAS_FLAG].texture : word;
}

// The cell is in atlas pixels, and is left untouched when the result is false.
bool Renderer::getAtlasCell(int index, Rect& cell) const {
	if(!validImage(index) || !(m_images[index].texture & ATLAS_FLAG)) return false;
	for(const Cell& c : m_atlases[m_images[index].texture & ~ATLAS_FLAG].cells) {
		if(c.image == index) {
			cell = Rect(c.x, c.y, c.width, c.height);
			return true;
		}
	}
	return false;
}

// ------------------------------------------------------------------------------------------

int Renderer::generateImage(const char* name, const ImageGenerator* generator) {
	if(!generator) return -1;
	switch(generator->kind) {
		case ImageGenerator::BOX:
		case ImageGenerator::BOX4:
		case ImageGenerator::BOX8: return generateBoxImage(name, *generator);
		case ImageGenerator::GLYPHS: return generateGlyphImage(name, *generator);
		default: return -1;
	}
}

// Generating again under a known name updates that entry, so skins holding its index show the new
// pixels. An unnamed image gets a new entry each time.
int Renderer::storeGenerated(const char* name, int width, int height, const std::vector<unsigned char>& pixels) {
	int existing = name && name[0] ? findImage(name) : -1;
	if(existing >= 0) {
		updateImage(existing, width, height, 4, pixels.data());
		return existing;
	}
	return addImage(name, width, height, 4, pixels.data());
}

// Draws the outline of one cell into a mask, flood fills its inside, then stamps the mask once per
// state in that state's colours.
int Renderer::generateBoxImage(const char* name, const ImageGenerator& gen) {
	enum { OUTSIDE, LINE, FILL };
	// Corners are at least one pixel, so radius 0 with a 2 x 2 core makes a 4 x 4 cell.
	const int r = gen.radius > 1 ? gen.radius : 1;
	const int lw = gen.line.b < gen.radius ? gen.line.b : gen.radius;
	// The line thickness, but at least 1: lw = 4 gives 4 rings, lw = 0 still gives one.
	const int rings = (lw - 1 > 0 ? lw - 1 : 0) + 1;
	const int cw = gen.core.a + 2 * r, ch = gen.core.b + 2 * r;
	if(cw <= 0 || ch <= 0 || cw > GENERATED_LIMIT || ch > GENERATED_LIMIT) {
		printf("Error: Invalid generated image size %d x %d\n", cw, ch);
		return -1;
	}

	std::vector<unsigned char> mask((size_t)cw * ch, OUTSIDE);
	auto plot = [&](int x, int y) {
		if(x >= 0 && y >= 0 && x < cw && y < ch) mask[(size_t)y * cw + x] = LINE;
	};
	for(int corner = 0; corner < 4; ++corner) {
		// Bit 0 is right and bit 1 is bottom, so the corners run top-left, top-right, bottom-left,
		// bottom-right.
		const bool right = corner & 1, bottom = corner & 2;
		// Each corner is drawn as the top-left one and mirrored into place
		auto local = [&](int x, int y) { plot(right ? cw - 1 - x : x, bottom ? ch - 1 - y : y); };
		switch(gen.corner[corner]) {
			case ImageGenerator::ROUND:
				// Concentric circles around (r, r), each one pixel smaller. The two calls mirror
				// the octant across the diagonal to complete the quarter.
				for(int k = 0; k < rings && r - k >= 1; ++k) {
					midpointCircle(r - k, [&](int x, int y) {
						local(r - x, r - y);
						local(r - y, r - x);
					});
				}
				break;
			case ImageGenerator::CHAMFER:
				for(int k = 0; k < rings; ++k) {
					for(int x = 0; x < r; ++x) {
						// Ring k is the diagonal x + y = r - 1 + k. With r = 4 the outer one runs
						// from (0,3) to (3,0).
						int y = r - 1 + k - x;
						if(y >= 0 && y < r) local(x, y);
					}
				}
				break;
			default:
				for(int k = 0; k < rings; ++k) {
					for(int i = 0; i < r; ++i) {
						local(i, k);
						local(k, i);
					}
				}
				break;
		}
	}
	// The straight edges between the corners, ring by ring from the outside in.
	for(int k = 0; k < rings; ++k) {
		for(int x = r; x < cw - r; ++x) {
			plot(x, k);
			plot(x, ch - 1 - k);
		}
		for(int y = r; y < ch - r; ++y) {
			plot(k, y);
			plot(cw - 1 - k, y);
		}
	}
	// Close gaps between the rings of thick round corners
	if(lw > 1) {
		// Tests a copy, so a pixel closed in this pass doesn't count as line for the next one. The
		// lookup has no bounds check, which is why the loops stay one pixel inside the cell.
		std::vector<unsigned char> before = mask;
		auto line = [&](int x, int y) { return before[(size_t)y * cw + x] == LINE; };
		for(int y = 1; y < ch - 1; ++y) {
			for(int x = 1; x < cw - 1; ++x) {
				if(before[(size_t)y * cw + x] == OUTSIDE && line(x - 1, y) && line(x + 1, y) && line(x, y - 1) && line(x, y + 1)) {
					mask[(size_t)y * cw + x] = LINE;
				}
			}
		}
	}
	// Fills from the centre until it meets the line; what lies outside rounded or cut corners
	// stays transparent. An explicit stack is used because a cell may have millions of pixels, too
	// many for recursion.
	std::vector<int> stack = { (ch / 2) * cw + cw / 2 };
	while(!stack.empty()) {
		int i = stack.back();
		stack.pop_back();
		// Neighbours can push the same pixel several times; only the first visit counts.
		if(mask[i] != OUTSIDE) continue;
		mask[i] = FILL;
		int x = i % cw, y = i / cw;
		// The edge tests keep i - 1 and i + 1 from wrapping into the adjacent row.
		if(x > 0) stack.push_back(i - 1);
		if(x < cw - 1) stack.push_back(i + 1);
		if(y > 0) stack.push_back(i - cw);
		if(y < ch - 1) stack.push_back(i + cw);
	}

	const int cells = gen.kind == ImageGenerator::BOX ? 1 : gen.kind == ImageGenerator::BOX4 ? 4 : 8;
	// Several states are laid out two to a row: four make a 2 x 2 sheet, eight a sheet of 2
	// columns and 4 rows. State 5 sits in column 1, row 2.
	const int width = cells == 1 ? cw : 2 * cw;
	const int height = ch * (cells == 1 ? 1 : cells / 2);
	std::vector<unsigned char> pixels((size_t)width * height * 4, 0);
	for(int k = 0; k < cells; ++k) {
		const int ox = (k & 1) * cw, oy = (k / 2) * ch;
		for(int y = 0; y < ch; ++y) {
			for(int x = 0; x < cw; ++x) {
				unsigned char m = mask[(size_t)y * cw + x];
				if(m == OUTSIDE) continue;
				putColour(&pixels[((size_t)(oy + y) * width + ox + x) * 4], m == LINE ? gen.colours[k].line : gen.colours[k].fill);
			}
		}
	}
	return storeGenerated(name, width, height, pixels);
}

// Draws a sheet of three by two square cells, each with an opaque white glyph on a transparent
// ground.
int Renderer::generateGlyphImage(const char* name, const ImageGenerator& gen) {
	const int s = gen.radius;
	if(s < 4) return -1;
	// Comparing against a third of the limit keeps 3 * s within it and stops the product from
	// overflowing; the message multiplies as long long for the same reason.
	if(s > GENERATED_LIMIT / 3) {
		printf("Error: Invalid generated image size %lld x %lld\n", 3LL * s, 2LL * s);
		return -1;
	}
	const int width = 3 * s, height = 2 * s, h = s / 2;
	std::vector<unsigned char> pixels((size_t)width * height * 4, 0);
	for(int cell = 0; cell < 6; ++cell) {
		const int ox = s * (cell % 3), oy = s * (cell / 3);
		const int cx = ox + h, cy = oy + h;
		auto plot = [&](int x, int y) {
			// Clipped to the current cell, so no glyph can run into its neighbour.
			if(x >= ox && y >= oy && x < ox + s && y < oy + s) memset(&pixels[((size_t)y * width + x) * 4], 0xff, 4);
		};
		auto span = [&](int x0, int x1, int y) { for(int x = x0; x <= x1; ++x) plot(x, y); };
		const int g = (h - 1) / 2;
		switch(cell) {
			case 0: case 1:		// up, down
				// Row j is 2j + 1 pixels wide, starting at the tip. With s = 16 there are 6 rows,
				// from 1 to 11 pixels, and the tip lies 3 pixels off the centre.
				for(int j = 0; j <= h - 3; ++j) span(cx - j, cx + j, cell == 0 ? cy - g + j : cy + g - j);
				break;
			case 2: case 3:		// left, right
				for(int j = 0; j <= h - 3; ++j) {
					int x = cell == 2 ? cx - g + j : cx + g - j;
					for(int y = cy - j; y <= cy + j; ++y) plot(x, y);
				}
				break;
			case 4: {			// disc: the midpoint circle with its inside filled
				// Each step fills four rows between mirrored points, which turns the outline into
				// a disc.
				midpointCircle(h - 3 > 1 ? h - 3 : 1, [&](int x, int y) {
					span(cx - x, cx + x, cy + y);
					span(cx - x, cx + x, cy - y);
					span(cx - y, cx + y, cy + x);
					span(cx - y, cx + y, cy - x);
				});
				break;
			}
			case 5: {			// diagonal cross
				const int arm = h - 3 > 2 ? h - 3 : 2, thick = s / 6 > 1 ? s / 6 : 1;
				for(int d = -arm; d <= arm; ++d) {
					for(int t = 0; t < thick; ++t) {
						plot(cx + d + t - thick / 2, cy + d);
						plot(cx + d + t - thick / 2, cy - d);
					}
				}
				break;
			}
		}
	}
	return storeGenerated(name, width, height, pixels);
}

// Builds a four-state skin on the image named "default". Calling it again recolours that same
// image; the new skin belongs to the caller.
Skin* Renderer::createDefaultSkin(unsigned lineColour, unsigned fillColour) {
	ImageGenerator gen;
	gen.kind = ImageGenerator::BOX4;
	// Gives one-pixel corners, hence the 4 x 4 cells that the rectangles below assume.
	gen.radius = 0;
	gen.line.b = 1;
	gen.core = { 2, 2 };
	gen.colours[0] = { lineColour, fillColour };
	gen.colours[1] = { shade(lineColour, 40), fillColour };
	gen.colours[2] = { shade(lineColour, -30), shade(fillColour, -30) };
	gen.colours[3] = { shade(lineColour, -60), shade(fillColour, -30) };
	int image = generateImage("default", &gen);

	Skin* skin = new Skin(0);
	const Rect cells[4] = { Rect(0, 0, 4, 4), Rect(4, 0, 4, 4), Rect(0, 4, 4, 4), Rect(4, 4, 4, 4) };
	for(int i = 0; i < 4; ++i) skin->setState(i, cells[i], Skin::Border { 2, 2, 2, 2 }, 0xffffffff, 0xffffffff, Point(0, 0));
	skin->image = image;
	return skin;
}

}
