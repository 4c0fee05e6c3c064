/*
 * Computes gradient noise at points of one to three dimensions and sums octaves of it into fractal
 * noise. A shuffled table picks a random gradient for each lattice corner, and the noise blends
 * the corners' gradients, each multiplied by the offset from its corner. The fractal sum scales
 * the point up or down by the lacunarity between octaves and takes each octave's weight from a
 * table built beforehand.
 */
#include <base/noise.h>
#include <base/random.h>
#include <cmath>

// Only swaps follow the initial fill, so each value from 0 to count - 1 stays in the table exactly
// once.
template<typename T> void Fractal<T>::shufflePermutation(int* values, int count) {
	for(int i = 0; i < count; ++i) values[i] = i;
	for(int i = 0; i < count; ++i) {
		int j = base::random() % count;
		int t = values[i];
		values[i] = values[j];
		values[j] = t;
	}
}

template<typename T> T Fractal<T>::randomRange(T min, T max) { return (max - min) * base::randomFloat() + min; }

template<typename T> void Fractal<T>::randomUnitVectors(T* out, int count, int dims, T min, T max) {
	for(int v = 0; v < count; ++v) {
		T* vector = out + v * dims;
		T lengthSq = 0;
		for(int i = 0; i < dims; ++i) {
			vector[i] = randomRange(min, max);
			lengthSq += vector[i] * vector[i];
		}
		// One-dimensional gradients keep their random size, since normalising would leave only -1
		// and 1. A zero vector stays zero rather than being divided by its length.
		if(dims > 1 && lengthSq > 0) {
			T length = std::sqrt(lengthSq);
			for(int i = 0; i < dims; ++i) vector[i] /= length;
		}
	}
}

// Entry i is lacunarity to the power -H * i: H = 1 and lacunarity 2 give 1, 0.5, 0.25. The old
// table is freed first, so the pointer must be null or come from new[].
template<typename T> void Fractal<T>::buildExponents(T*& table, int count, T H, T lacunarity) {
	delete[] table;
	if(count < 0) count = 0;
	table = new T[count];
	T frequency = 1;
	for(int i = 0; i < count; ++i) {
		table[i] = std::pow(frequency, -H);
		frequency *= lacunarity;
	}
}

template<typename T> Perlin<T>::Perlin() {
	Fractal<T>::shufflePermutation(permutation, 256);
	// initGradients takes a non-null pointer for a finished table, so these must be cleared before
	// its first call.
	gradients[0] = gradients[1] = gradients[2] = nullptr;
	initGradients(2);
}

template<typename T> Perlin<T>::~Perlin() {
	for(T* table : gradients) delete[] table;
}

// Builds the table for one dimension count once; later calls return at once. The 1D and 3D tables
// wait for their first evaluation, which therefore changes the object and must not run at the same
// time as another on it.
template<typename T> void Perlin<T>::initGradients(int dims) {
	if(dims < 1 || dims > 3 || gradients[dims - 1]) return;
	gradients[dims - 1] = new T[256 * dims];
	Fractal<T>::randomUnitVectors(gradients[dims - 1], 256, dims, -1, 1);
}

template<typename T> T Perlin<T>::evaluate(const T* point, int dims) {
	switch(dims) {
	case 1: return noise1(point[0]);
	case 2: return noise2(point[0], point[1]);
	case 3: return noise3(point[0], point[1], point[2]);
	default: return 0;
	}
}

namespace {
// Lattice cell of one coordinate: the two masked corners, the offsets from them and the blend weight
template<typename T> struct Lattice {
	int b0, b1;
	T r0, r1, s;
	explicit Lattice(T c) {
		// floor without a library call (the baseline instruction set has no rounding instruction)
		int cell = (int)c;
		// The cast rounds towards zero, so negative fractions need one step down: -1.25 becomes
		// cell -2, with corners 254 and 255 and offsets 0.75 and -0.25. The masks make the lattice
		// repeat every 256 cells.
		if(c < cell) --cell;
		b0 = cell & 255;
		b1 = (b0 + 1) & 255;
		r0 = c - cell;
		r1 = r0 - 1;
		s = Perlin<T>::sCurve(r0);
	}
};
}

template<typename T> T Perlin<T>::noise1(T x) {
	initGradients(1);
	Lattice<T> lx(x);
	const T* g = gradients[0];
	T u = g[permutation[lx.b0]] * lx.r0;
	T v = g[permutation[lx.b1]] * lx.r1;
	return lerp(u, v, lx.s);
}

template<typename T> T Perlin<T>::noise2(T x, T y) {
	initGradients(2);
	Lattice<T> lx(x), ly(y);
	const int* p = permutation;
	int i = p[lx.b0], j = p[lx.b1];
	// Chained lookups hash the corner, x first and then y; the mask keeps the sum, up to 510,
	// inside the table. In the names the first digit is the x corner and the second the y corner.
	int b00 = p[(i + ly.b0) & 255], b10 = p[(j + ly.b0) & 255];
	int b01 = p[(i + ly.b1) & 255], b11 = p[(j + ly.b1) & 255];
	const T* g = gradients[1];
	auto corner = [g](int b, T rx, T ry) { return rx * g[b * 2] + ry * g[b * 2 + 1]; };
	T a = lerp(corner(b00, lx.r0, ly.r0), corner(b10, lx.r1, ly.r0), lx.s);
	T b = lerp(corner(b01, lx.r0, ly.r1), corner(b11, lx.r1, ly.r1), lx.s);
	return lerp(a, b, ly.s);
}

template<typename T> T Perlin<T>::noise3(T x, T y, T z) {
	initGradients(3);
	Lattice<T> lx(x), ly(y), lz(z);
	const int* p = permutation;
	int i = p[lx.b0], j = p[lx.b1];
	int b00 = p[(i + ly.b0) & 255], b10 = p[(j + ly.b0) & 255];
	int b01 = p[(i + ly.b1) & 255], b11 = p[(j + ly.b1) & 255];
	const T* g = gradients[2];
	auto corner = [g](int b, int bz, T rx, T ry, T rz) {
		// The z corner is added to the xy hash without another permutation lookup, then wrapped to
		// one of the 256 gradients.
		const T* v = g + ((b + bz) & 255) * 3;
		return rx * v[0] + ry * v[1] + rz * v[2];
	};
	auto slice = [&](int bz, T rz) {
		T a = lerp(corner(b00, bz, lx.r0, ly.r0, rz), corner(b10, bz, lx.r1, ly.r0, rz), lx.s);
		T b = lerp(corner(b01, bz, lx.r0, ly.r1, rz), corner(b11, bz, lx.r1, ly.r1, rz), lx.s);
		return lerp(a, b, ly.s);
	};
	return lerp(slice(lz.b0, lz.r0), slice(lz.b1, lz.r1), lz.s);
}

template<typename T> PerlinDerived<T>::PerlinDerived() : ownsBasis(true), basis(new Perlin<T>()) {}

template<typename T> PerlinDerived<T>::~PerlinDerived() {
	// A basis owned elsewhere needs ownsBasis cleared, or it is deleted here.
	if(ownsBasis && basis) delete basis;
}

template<typename T> ComplexFractal<T>::ComplexFractal(T H, T lacunarity, T octaves) : H(H), lacunarity(lacunarity), octaves(octaves), exponents(nullptr) {
	updateExponents();
}

template<typename T> ComplexFractal<T>::~ComplexFractal() { delete[] exponents; }

// The extra entry weights the partial octave: 2.5 octaves need entries 0 to 2. Run this again
// after changing H, lacunarity or octaves, because evaluation reads the table by the current
// octave count.
template<typename T> void ComplexFractal<T>::updateExponents() { Fractal<T>::buildExponents(exponents, (int)octaves + 1, H, lacunarity); }

template<typename T> T FBM<T>::evaluate(const T* point, int dims) {
	// Nothing to sum (and no weight to read) without a positive octave count or a usable point
	if(dims < 1 || dims > 3 || !(this->octaves > 0)) return 0;
	// Coordinates are scaled in a copy, leaving the caller's point alone.
	T local[3] = {0, 0, 0};
	for(int i = 0; i < dims; ++i) local[i] = point[i];
	int whole = (int)this->octaves;
	T value = 0;
	for(int i = 0; i < whole; ++i) {
		value += this->basis->evaluate(local, dims) * this->exponents[i];
		for(T& c : local) c *= this->lacunarity;
	}
	T remainder = this->octaves - whole;
	// The fraction fades the last octave in, so 2.5 octaves add half of the third one's weighted
	// noise.
	if(remainder != 0) value += this->exponents[whole] * (this->basis->evaluate(local, dims) * remainder);
	// Divides by the octave count, not by the sum of the weights.
	return value / this->octaves;
}

// The template bodies live here, so another element type needs its own instantiations.
template class Fractal<float>;
template class Perlin<float>;
template class PerlinDerived<float>;
template class ComplexFractal<float>;
template class FBM<float>;
