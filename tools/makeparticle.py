#!/usr/bin/env python3
"""Generates data/particle.png: the soft round sprite that particle effects are tinted from.

White everywhere; the alpha falls off smoothly from the centre to nothing at the edge, with a
faint ripple so that overlapping puffs of smoke do not look like one flat disc.

Usage: makeparticle.py [data folder]   (default: the data folder beside tools/)
"""

import math
import os
import struct
import sys
import zlib

SIZE = 64


def alpha(x, y):
	"""Coverage at pixel centre (x, y): 1 in the middle, 0 on and beyond the inscribed circle."""
	dx = (x + 0.5) / SIZE * 2 - 1
	dy = (y + 0.5) / SIZE * 2 - 1
	r = math.sqrt(dx * dx + dy * dy)
	if r >= 1:
		return 0.0
	falloff = (1 - r * r) ** 2
	angle = math.atan2(dy, dx)
	ripple = 1 + 0.08 * math.sin(5 * angle + 6 * r) * r
	return max(0.0, min(1.0, falloff * ripple))


def png(width, height, rows):
	"""An 8-bit RGBA PNG file of the given rows of bytes."""
	def chunk(kind, data):
		body = kind + data
		return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
	raw = b"".join(b"\0" + row for row in rows)
	header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
	return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
	data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
	rows = []
	for y in range(SIZE):
		row = bytearray()
		for x in range(SIZE):
			row += bytes((255, 255, 255, int(round(alpha(x, y) * 255))))
		rows.append(bytes(row))
	path = os.path.join(data, "particle.png")
	with open(path, "wb") as f:
		f.write(png(SIZE, SIZE, rows))
	print("Wrote", os.path.normpath(path))


if __name__ == "__main__":
	main()
