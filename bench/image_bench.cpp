/*
 * Times PNG and block-compressed image decoding through two libraries for each format. A static
 * object registers the cases during static initialisation, and nothing is generated until a case
 * runs. A PNG case then asks for its file, which is written through libpng on first use, and a
 * block case asks for its compressed bytes, which are filled on first use. Both decoders of a pair
 * therefore read the same input, prepared before the timed loop. The PNG timings include opening
 * and reading the file.
 */
#include <base/image.h>
#include <base/ddsimage.h>
#include <base/random.h>
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <png.h>
#include <stb/stb_image.h>
#include <squish.h>
#include <omp.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

// PNG decoding of generated 2048 x 2048 files against stb_image, and BC1..BC5 block decoding
// against libsquish, both on one thread. PNG cases count decoded bytes, block cases count pixels.
// Quick mode works on 512 x 512.

namespace {

int side() { return (int)benchSize(2048, 512); }

// The order must match kindNames. KINDS sizes the tables and ends the registration loop, so it has
// to stay last.
enum Kind { RGBA, RGB, PALETTE, GREY, INTERLACED, KINDS };
const char* const kindNames[KINDS] = { "RGBA", "RGB", "Palette", "Grey", "Interlaced" };

// Smooth gradients with some noise, like painted textures: neither trivial nor incompressible
unsigned char sampleAt(int x, int y, int c) {
	// At x = 64, y = 0, c = 0 the gradient gives 64 / 9 = 7, the checker square adds 40 and the
	// noise 0 to 15, so the sample is 47 to 62. Larger sums wrap modulo 256 in the cast, which
	// puts sharp edges into the gradients.
	int v = (x * (c + 1) + y * (3 - c)) / 9 + ((x / 64 + y / 64) & 1) * 40 + (base::random() & 15);
	return (unsigned char)v;
}

std::string writeFile(Kind kind) {
	const int SIDE = side();
	std::string path = "/tmp/sail_png_bench_" + std::to_string(getpid()) + "_" + kindNames[kind] + ".png";
	int channels = kind == RGB ? 3 : kind == PALETTE || kind == GREY ? 1 : 4;
	int colourType = kind == RGB ? PNG_COLOR_TYPE_RGB : kind == PALETTE ? PNG_COLOR_TYPE_PALETTE : kind == GREY ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA;
	// Seeding by kind makes a file's contents independent of which other cases ran before it.
	base::seedRandom(kind + 1);
	std::vector<unsigned char> pixels((size_t)SIDE * SIDE * channels);
	for(int y = 0; y < SIDE; ++y) {
		for(int x = 0; x < SIDE; ++x) {
			for(int c = 0; c < channels; ++c) pixels[((size_t)y * SIDE + x) * channels + c] = sampleAt(x, y, c);
		}
	}
	FILE* f = fopen(path.c_str(), "wb");
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	png_init_io(png, f);
	png_set_IHDR(png, info, SIDE, SIDE, 8, colourType, kind == INTERLACED ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_color palette[256];
	// Palette pixels are random-looking bytes used as indices, so the table needs all 256 entries.
	// The last channel wraps: entry 37 gives 259, stored as 3.
	for(int i = 0; i < 256; ++i) palette[i] = { (png_byte)i, (png_byte)(255 - i), (png_byte)(i * 7) };
	if(kind == PALETTE) png_set_PLTE(png, info, palette, 256);
	std::vector<png_bytep> rows(SIDE);
	// libpng keeps these pointers rather than the pixels, so rows and pixels must both outlive
	// png_write_png. That call also makes the Adam7 passes from the full rows.
	for(int y = 0; y < SIDE; ++y) rows[y] = &pixels[(size_t)y * SIDE * channels];
	png_set_rows(png, info, rows.data());
	png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
	png_destroy_write_struct(&png, &info);
	fclose(f);
	return path;
}

// Files made once per run and removed at exit
const std::string& file(Kind kind) {
	static std::string paths[KINDS];
	if(paths[kind].empty()) {
		paths[kind] = writeFile(kind);
		static bool registered = false;
		if(!registered) {
			registered = true;
			// Registered after paths is constructed, so the handler runs before the strings are
			// destroyed. The check for empty skips kinds that no case asked for.
			atexit([] {
				for(const std::string& p : paths) {
					if(!p.empty()) remove(p.c_str());
				}
			});
		}
	}
	return paths[kind];
}

void PNGDecodeBase(benchmark::State& state, Kind kind) {
	const std::string& path = file(kind);
	size_t bytes = 0;
	for(auto _ : state) {
		// The image is destroyed at the end of the iteration, so its destructor is timed, as
		// stbi_image_free is in the stb_image case.
		base::Image image = base::Image::loadPNG(path.c_str());
		if(!image.pixels) state.SkipWithError("decode failed");
		bytes += image.size();
		benchmark::DoNotOptimize(image.pixels);
	}
	state.SetBytesProcessed((int64_t)bytes);
}

void PNGDecodeStb(benchmark::State& state, Kind kind) {
	const std::string& path = file(kind);
	size_t bytes = 0;
	for(auto _ : state) {
		int w, h, channels;
		// Asking for 0 channels keeps the file's own count. A palette is expanded to RGB, so
		// channels comes back as 3 and the byte count follows the decoded size, not the one byte
		// stored per pixel.
		unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 0);
		if(!pixels) state.SkipWithError("decode failed");
		bytes += (size_t)w * h * channels;
		// Read-only: GCC under ASan at -O1 can give the read-write form's result to a copy, and the
		// pointer freed below would be stale
		benchmark::DoNotOptimize(std::as_const(pixels));
		stbi_image_free(pixels);
	}
	state.SetBytesProcessed((int64_t)bytes);
}

// Random bytes are valid blocks of every BC format
const std::vector<unsigned char>& blocks(int format) {
	const int SIDE = side();
	static std::vector<unsigned char> data[10];
	// The format number is the index itself, so it must stay below 10.
	std::vector<unsigned char>& b = data[format];
	if(b.empty()) {
		base::seedRandom(format);
		b.resize(base::DDSImage::levelSize(format, SIDE, SIDE, 1));
		for(unsigned char& v : b) v = (unsigned char)base::random();
	}
	return b;
}

void BCDecodeBase(benchmark::State& state, int format) {
	const int SIDE = side();
	const std::vector<unsigned char>& data = blocks(format);
	std::vector<unsigned char> pixels(base::DDSImage::levelSize(base::DDSImage::decodedFormat(format), SIDE, SIDE, 1));
	for(auto _ : state) {
		base::DDSImage::decodeLevel(format, data.data(), SIDE, SIDE, 1, pixels.data());
		benchmark::ClobberMemory();
	}
	// Widened before multiplying: 512 iterations at 2048 x 2048 already reach 2^31 pixels.
	state.SetItemsProcessed((int64_t)state.iterations() * SIDE * SIDE);
}

void BCDecodeSquish(benchmark::State& state, int format) {
	const int SIDE = side();
	static const int flags[] = { squish::kDxt1, squish::kDxt3, squish::kDxt5, squish::kBc4, squish::kBc5 };
	const std::vector<unsigned char>& data = blocks(format);
	// libsquish writes four bytes per pixel whatever the format, while the other decoder's buffer
	// is sized by its decoded format.
	std::vector<unsigned char> pixels((size_t)SIDE * SIDE * 4);
	omp_set_num_threads(1);
	for(auto _ : state) {
		// The flag table is indexed from BC1, so its order must follow the format constants: BC1
		// takes entry 0, kDxt1, and BC5 takes entry 4, kBc5.
		squish::DecompressImage(pixels.data(), SIDE, SIDE, data.data(), flags[format - base::DDSImage::BC1]);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed((int64_t)state.iterations() * SIDE * SIDE);
}

struct Registration {
	Registration() {
		for(int k = 0; k < KINDS; ++k) {
			std::string name = std::string("PNGDecode") + kindNames[k];
			benchmark::RegisterBenchmark((name + "/base").c_str(), PNGDecodeBase, (Kind)k)->Unit(benchmark::kMillisecond);
			benchmark::RegisterBenchmark((name + "/stb_image").c_str(), PNGDecodeStb, (Kind)k)->Unit(benchmark::kMillisecond);
		}
		for(int f = base::DDSImage::BC1; f <= base::DDSImage::BC5; ++f) {
			std::string name = "BC" + std::to_string(f - base::DDSImage::BC1 + 1) + "Decode";
			benchmark::RegisterBenchmark((name + "/base").c_str(), BCDecodeBase, f)->Unit(benchmark::kMillisecond);
			benchmark::RegisterBenchmark((name + "/libsquish").c_str(), BCDecodeSquish, f)->Unit(benchmark::kMillisecond);
		}
	}
} registration;

}
