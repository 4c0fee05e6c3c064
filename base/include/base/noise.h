#pragma once

// Procedural noise for height maps. Every table is drawn from the engine's 15-bit generator
// (base::random), so one seed and one sequence of draws give one field on every machine.
// Only the float instantiations exist.

/// A noise function of one to three dimensions, with the random-table helpers.
template<typename T> class Fractal {
public:
	virtual ~Fractal() {}
	/// Value at point (dims consecutive coordinates).
	virtual T evaluate(const T* point, int dims) = 0;
	T evaluate(T x, T y) {
		T point[2] = {x, y};
		return evaluate(point, 2);
	}

	/// values = 0..count-1, then each slot in order swapped with a random one (one draw per slot).
	static void shufflePermutation(int* values, int count);
	/// count vectors of dims components drawn in min..max; vectors of two or more components are
	/// normalised (one that comes out all zero stays zero).
	static void randomUnitVectors(T* out, int count, int dims, T min, T max);
	/// A random value in min..max.
	static T randomRange(T min, T max);
	/// Replaces table with count weights: frequency^-H for frequencies 1, lacunarity, lacunarity², ...
	static void buildExponents(T*& table, int count, T H, T lacunarity);
};

/// Gradient noise in one, two or three dimensions; repeats every 256 units along each axis.
/// Zero at every lattice point.
template<typename T> class Perlin : public Fractal<T> {
public:
	/// Draws the permutation (256 values) and the 2D gradients (512 values), in that order.
	Perlin();
	~Perlin();
	Perlin(const Perlin&) = delete;
	Perlin& operator=(const Perlin&) = delete;

	using Fractal<T>::evaluate;
	/// 0 for a dimension count other than 1, 2 or 3.
	T evaluate(const T* point, int dims) override;
	T noise1(T x);
	T noise2(T x, T y);
	T noise3(T x, T y, T z);
	/// Builds the gradient table for dims on first use (1D and 3D draw random numbers then).
	void initGradients(int dims);

	const int* getPermutation() const { return permutation; }
	/// 256 vectors of dims floats, or null until built.
	const T* getGradients(int dims) const { return dims >= 1 && dims <= 3 ? gradients[dims - 1] : nullptr; }

	static T lerp(T a, T b, T t) { return (b - a) * t + a; }
	static T sCurve(T t) { return t * t * (3 - 2 * t); }

protected:
	T* gradients[3];
	int permutation[256];
};

/// A fractal built on an owned Perlin basis.
template<typename T> class PerlinDerived : public Fractal<T> {
public:
	PerlinDerived();
	~PerlinDerived();
	PerlinDerived(const PerlinDerived&) = delete;
	PerlinDerived& operator=(const PerlinDerived&) = delete;

protected:
	bool ownsBasis;
	Fractal<T>* basis;
};

/// Adds the octave parameters and the per-octave weight table.
template<typename T> class ComplexFractal : public PerlinDerived<T> {
public:
	ComplexFractal(T H, T lacunarity, T octaves);
	~ComplexFractal();
	/// Rebuilds the weights ((int)octaves + 1 of them) from the current parameters.
	void updateExponents();

	T H, lacunarity, octaves;

protected:
	T* exponents;
};

/// Fractional Brownian motion: the weighted sum of octaves of the basis, divided by the octave count.
template<typename T> class FBM : public ComplexFractal<T> {
public:
	FBM(T H, T lacunarity, T octaves) : ComplexFractal<T>(H, lacunarity, octaves) {}
	using Fractal<T>::evaluate;
	/// At most three coordinates; other dimension counts and octave counts of 0 or less give 0.
	T evaluate(const T* point, int dims) override;
};

extern template class Fractal<float>;
extern template class Perlin<float>;
extern template class PerlinDerived<float>;
extern template class ComplexFractal<float>;
extern template class FBM<float>;

/// Float interval, widened value by value.
struct Range {
	float min, max;
	Range(float min, float max) : min(min), max(max) {}
	void include(float value) {
		if(value < min) min = value;
		if(value > max) max = value;
	}
	float size() const { return max - min; }
};
