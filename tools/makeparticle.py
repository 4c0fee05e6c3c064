#!/usr/bin/env python3
"""Generates the white textures that particle effects are tinted from:

data/particle.png, the soft round sprite: the alpha falls off smoothly from the centre to nothing
at the edge, with a faint ripple so that overlapping puffs of smoke do not look like one flat disc.

data/ribbon.png, the trail texture: u runs along a trail and repeats, v runs across it. The alpha
falls off from the middle line to nothing at both edges, with slow wisps along u that tile, so a
smoke trail looks drawn out of threads rather than painted as one band.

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


RIBBON_LENGTH = 64
RIBBON_WIDTH = 32


def ribbon_alpha(x, y):
	"""Coverage at pixel centre (x, y) of the trail texture; whole periods along x, so it tiles."""
	u = (x + 0.5) / RIBBON_LENGTH * 2 * math.pi
	d = (y + 0.5) / RIBBON_WIDTH * 2 - 1
	falloff = (1 - d * d) ** 2
	wisps = 1 + 0.12 * math.sin(2 * u + 3 * d) + 0.07 * math.sin(5 * u - 4 * d + 1)
	return max(0.0, min(1.0, falloff * wisps * 0.85))


def white(width, height, coverage):
	"""Rows of white RGBA pixels with the given alpha function."""
	rows = []
	for y in range(height):
		row = bytearray()
		for x in range(width):
			row += bytes((255, 255, 255, int(round(coverage(x, y) * 255))))
		rows.append(bytes(row))
	return rows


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
	for name, width, height, coverage in (("particle.png", SIZE, SIZE, alpha),
	                                      ("ribbon.png", RIBBON_LENGTH, RIBBON_WIDTH, ribbon_alpha)):
		path = os.path.join(data, name)
		with open(path, "wb") as f:
			f.write(png(width, height, white(width, height, coverage)))
		print("Wrote", os.path.normpath(path))


if __name__ == "__main__":
	main()
