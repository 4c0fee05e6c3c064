#!/usr/bin/env python3
"""Writes 8-bit RGB or RGBA PNG files from rows of pixel tuples, with nothing but the standard library."""

import struct
import zlib


def _chunk(kind, data):
	body = kind + data
	return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)


def clamp_byte(v):
	return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def write_png(path, width, height, pixel, channels=3):
	"""pixel(x, y) gives a tuple of channels floats 0..255; y = 0 is the top row."""
	raw = bytearray()
	for y in range(height):
		raw.append(0)
		for x in range(width):
			for c in pixel(x, y)[:channels]:
				raw.append(clamp_byte(c))
	colour_type = 6 if channels == 4 else 2
	header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
	with open(path, "wb") as f:
		f.write(b"\x89PNG\r\n\x1a\n")
		f.write(_chunk(b"IHDR", header))
		f.write(_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
		f.write(_chunk(b"IEND", b""))
