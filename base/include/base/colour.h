#pragma once

/// Floating-point colour; channels are nominally 0..1 and never clamped.
struct Colour {
	float r, g, b, a;

	/// White, so a default colour leaves what it multiplies unchanged.
	constexpr Colour() : r(1), g(1), b(1), a(1) {}
	constexpr Colour(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
	/// From 0xRRGGBB; the top byte is ignored.
	explicit Colour(unsigned rgb, float alpha = 1) { setRGB(rgb); a = alpha; }

	/// Channels from 0xRRGGBB, alpha 1; the top byte is ignored.
	Colour& setRGB(unsigned rgb) {
		r = ((rgb >> 16) & 0xff) / 255.f;
		g = ((rgb >> 8) & 0xff) / 255.f;
		b = (rgb & 0xff) / 255.f;
		a = 1;
		return *this;
	}
	/// 0xRRGGBB from channels truncated to bytes; the terms are added, not masked.
	unsigned toRGB() const { return (toByte(r) << 16) + (toByte(g) << 8) + toByte(b); }
	/// 0xAARRGGBB; worked in unsigned so a high alpha does not overflow.
	unsigned toARGB() const { return (toByte(a) << 24) | toRGB(); }

	bool operator==(const Colour& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
	bool operator!=(const Colour& c) const { return !(*this == c); }

	static const Colour black, white, red, blue, green, cyan, magenta, yellow, orange, pink, grey, transparent;

private:
	static unsigned toByte(float v) { return (unsigned)(int)(255 * v); }
};

inline constexpr Colour Colour::black(0, 0, 0, 1);
inline constexpr Colour Colour::white(1, 1, 1, 1);
inline constexpr Colour Colour::red(1, 0, 0, 1);
inline constexpr Colour Colour::blue(0, 0, 1, 1);
inline constexpr Colour Colour::green(0, 1, 0, 1);
inline constexpr Colour Colour::cyan(0, 1, 1, 1);
inline constexpr Colour Colour::magenta(1, 0, 1, 1);
inline constexpr Colour Colour::yellow(1, 1, 0, 1);
inline constexpr Colour Colour::orange(1, 0.5f, 0, 1);
inline constexpr Colour Colour::pink(1, 0, 0.5f, 1);
inline constexpr Colour Colour::grey(0.5f, 0.5f, 0.5f, 1);
inline constexpr Colour Colour::transparent(0, 0, 0, 0);
