/*
 * Makes textures from DDS and PNG files or from a '#' colour name, and records why a file that was
 * found could not be used. While the loader thread runs, load returns a flat placeholder for a PNG
 * and queues a request. processBackground decodes it on that thread, then update builds the
 * texture on its caller's thread and writes it into the placeholder's record. The texture lock
 * guards both queues. The thread has to be stopped before the loader is destroyed, as it works on
 * the same queues.
 */
#include <base/resourceloaders.h>
#include <base/print.h>
#include <base/utf8.h>
#include <base/resources.h>
#include <base/texture.h>
#include <base/ddsimage.h>
#include <base/criticalsection.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {

// Texture format of 8-bit images by bits per pixel; NONE for what textures cannot take
Texture::Format imageFormat(const Image& image) {
	if(image.empty() || image.bitsPerPixel > 32 || image.bitsPerPixel % 8) return Texture::NONE;
	// Only whole bytes up to four get here, so the byte count serves as the format: 24 bits give
	// 3, while 12 or 48 bits were turned away above.
	return (Texture::Format)(image.bitsPerPixel / 8);
}

// Square images get mipmaps and trilinear filtering
bool createFromImage(const Image& image, Texture& out) {
	Texture::Format format = imageFormat(image);
	if(format == Texture::NONE) return false;
	bool square = image.width == image.height;
	out = Texture::create2D(image.width, image.height, format, image.pixels, square);
	if(square) out.setFilter(Texture::TRILINEAR);
	return true;
}

// The colour is laid out as 0xAARRGGBB; the alpha byte counts only when alpha is set.
Texture* createFlat(unsigned colour, bool alpha) {
	unsigned char pixel[4] = { (unsigned char)(colour >> 16), (unsigned char)(colour >> 8), (unsigned char)colour, (unsigned char)(colour >> 24) };
	return new Texture(Texture::create2D(1, 1, alpha ? Texture::RGBA8 : Texture::RGB8, pixel, false));
}

bool isSeparator(char c) {
	return c == ' ' || c == '-' || c == '.' || c == '_';
}

}

// Requests that update has not collected are still owned here, along with their strdup'd paths.
TextureLoader::~TextureLoader() {
	for(Request* r : m_requests) free(r->path), delete r;
	for(Request* r : m_finished) free(r->path), delete r;
}

// Picks the flat colour shown until a PNG is decoded: 0x8080ff for names ending in a normal map
// suffix, else white. For "wall_n.png" end is 6 and n is 1, so at is 4, the '_', and the suffix
// matches.
unsigned TextureLoader::placeholderColour(const char* path) {
	const char* dot = strrchr(path, '.');
	int end = dot ? (int)(dot - path) : (int)strlen(path);
	static const char* const suffixes[] = { "n", "norm", "normal" };
	for(const char* suffix : suffixes) {
		int n = (int)strlen(suffix);
		int at = end - n - 1;	// the separator before the suffix, never the first character
		if(at > 0 && isSeparator(path[at]) && strncmp(path + at + 1, suffix, n) == 0) return 0x8080ff;
	}
	return 0xffffff;
}

Texture* TextureLoader::load(const char* name, ResourceManager<Texture>* manager) { return load(name, manager, nullptr); }

Texture* TextureLoader::load(const char* name, ResourceManager<Texture>* manager, Texture* target) {
	// Up to six hex digits make an opaque colour; more add alpha from the top byte, so "#80ff0000"
	// is red with alpha 0x80. A name with any other character is looked up as a file.
	if(name[0] == '#' && name[1] && strspn(name + 1, "0123456789abcdefABCDEF") == strlen(name + 1)) {
		return createFlat((unsigned)strtoul(name + 1, nullptr, 16), strlen(name + 1) > 6);
	}

	// An old failure must not outlive a new attempt. A file that is not found records nothing,
	// which lets getFailure tell a missing file from an unusable one.
	m_failures.erase(name);
	char path[1024];
	if(!manager->findFile(name, path, sizeof(path))) return nullptr;
	const char* extension = strrchr(path, '.');
	if(!extension) extension = "";

	if(strcmp(extension, ".dds") == 0) {
		String reason;
		DDSImage image = DDSImage::load(path, &reason);
		if(image.format == DDSImage::NONE) {
			// One line with the reason: the reader leaves saying it to its caller
			print("Resource Error: Invalid dds file '%s': %s\n", Name(path), Plain(reason.empty() ? "it cannot be read" : reason.str()));
			return fail(name, path, reason);
		}
		static const Texture::Type types[] = { Texture::TEX2D, Texture::CUBE, Texture::TEX3D, Texture::ARRAY2D };
		Texture::Type type = image.type >= 0 && image.type < 4 ? types[image.type] : Texture::TEX2D;
		// image.mipmaps leaves out the full-size level, hence the one added.
		Texture* texture = new Texture(Texture::create(type, image.width, image.height, image.depth, (Texture::Format)image.format,
			(const void* const*)image.data, image.mipmaps + 1));
		if(image.mipmaps) texture->setFilter(Texture::TRILINEAR);
		return texture;
	}

	if(strcmp(extension, ".png") == 0) {
		if(Resources::isLoaderThreadRunning()) {
			Texture* placeholder = createFlat(placeholderColour(path), false);
			// The request must name the record that stays: a temporary one is freed by reload
			if(target) {
				target->destroy();
				*target = *placeholder;
				delete placeholder;
				placeholder = target;
			}
			// From here the request owns the path copy, until update or the destructor frees it.
			Request* request = new Request{ placeholder, strdup(path), Image() };
			CriticalSection::Lock lock(Resources::getTextureLock());
			m_requests.push_back(request);
			return placeholder;
		}
		Texture texture;
		if(!createFromImage(Image::loadPNG(path), texture)) {
			print("Resource Error: Invalid png file '%s'\n", Name(path));
			return fail(name, path, "not a PNG image it can read");
		}
		return new Texture(texture);
	}

	print("Resource Error: Invalid image format '%s'\n", Name(path));
	return fail(name, path, "not an image format it reads");
}

Texture* TextureLoader::fail(const char* name, const char* path, const char* reason) {
	m_failures.set(name, Failure{ path, reason && reason[0] ? reason : "it cannot be read" });
	return nullptr;
}

const TextureLoader::Failure* TextureLoader::getFailure(const char* name) const {
	HashMap<Failure>::const_iterator i = name ? m_failures.find(name) : m_failures.end();
	return i == m_failures.end() ? nullptr : &i->value;
}

// On failure the old texture stays as it was. Otherwise its record is overwritten in place, so
// pointers to it held elsewhere remain valid.
bool TextureLoader::reload(const char* name, Texture* texture, ResourceManager<Texture>* manager) {
	Texture* fresh = load(name, manager, texture);
	if(!fresh) return false;
	if(fresh == texture) return true;	// holds the placeholder until the loader thread is done
	texture->destroy();
	*texture = *fresh;
	delete fresh;
	return true;
}

void TextureLoader::destroy(Texture* texture) {
	texture->destroy();
	delete texture;
}

// Takes the oldest request. Decoding runs between the two locks, so load and update need not wait
// for it; meanwhile the request is in neither queue and belongs to this thread alone.
void TextureLoader::processBackground() {
	Request* request;
	{
		CriticalSection::Lock lock(Resources::getTextureLock());
		if(m_requests.empty()) return;
		request = m_requests.front();
		m_requests.erase(m_requests.begin());
	}
	print("Loading %s\n", Name(request->path));
	request->image = Image::loadPNG(request->path);
	CriticalSection::Lock lock(Resources::getTextureLock());
	m_finished.push_back(request);
}

// Returns the number still queued in the high 32 bits and the number just finished, failed ones
// included, in the low 32: three queued and two finished give 0x300000002. An image that cannot be
// used leaves its placeholder showing.
uint64_t TextureLoader::update() {
	CriticalSection::Lock lock(Resources::getTextureLock());
	for(Request* request : m_finished) {
		print("Finished loading %s\n", Name(request->path));
		Texture texture;
		if(createFromImage(request->image, texture)) {
			request->texture->destroy();	// the placeholder's own texture
			*request->texture = texture;
		} else {
			print("Resource Error: Invalid png file '%s'\n", Name(request->path));
		}
		free(request->path);
		delete request;
	}
	uint64_t result = (uint64_t)m_requests.size() << 32 | (uint32_t)m_finished.size();
	// The requests were deleted in the loop, so their pointers must go before the lock is
	// released.
	m_finished.clear();
	return result;
}

}
