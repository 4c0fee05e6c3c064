#!/usr/bin/env python3
"""Draws the item icons of the inventory screens into data/items.png: one 32 x 32 picture per item,
four to a row, in the order of ICONS (the icon list in data/gui.xml names the same cells); and the
ship's marker on the chart, data/textures/chartship.png, her bow up (the chart turns it to her heading)."""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png

ICONS = ["gold", "food", "crew", "ammo", "cannon", "crate", "barrel", "sack", "leaf", "cloth", "spices", "timber", "chart", "jewels"]
CELL = 32


def disc(x, y, cx, cy, r):
	return r - math.hypot(x - cx, y - cy)


def box(x, y, x0, y0, x1, y1):
	return min(x - x0, x1 - x, y - y0, y1 - y)


def shape(name, x, y):
	"""Returns (coverage distance, colour) layers from back to front for one pixel of an icon."""
	layers = []
	if name == "gold":
		for i, (cx, cy) in enumerate([(11, 20), (21, 20), (16, 12)]):
			layers.append((disc(x, y, cx, cy, 8), (230, 180, 40)))
			layers.append((disc(x, y, cx, cy, 5), (250, 215, 90)))
	elif name == "food":
		layers.append((disc(x, y, 16, 18, 11), (200, 150, 80)))
		layers.append((box(x, y, 8, 14, 24, 16), (150, 100, 50)))
		layers.append((disc(x, y, 16, 8, 3), (120, 80, 40)))
	elif name == "crew":
		layers.append((disc(x, y, 16, 10, 6), (235, 200, 160)))
		layers.append((min(disc(x, y, 16, 30, 12), 28 - y), (60, 90, 150)))
		layers.append((box(x, y, 9, 4, 23, 7), (170, 40, 40)))
	elif name == "ammo":
		for cx, cy in [(10, 22), (22, 22), (16, 12)]:
			layers.append((disc(x, y, cx, cy, 6.5), (50, 55, 60)))
			layers.append((disc(x, y, cx - 2, cy - 2, 2), (140, 145, 150)))
	elif name == "cannon":
		d = abs((y - 14) * 0.9 - (x - 16) * 0.35) - 4.5 + max(0, abs(x - 16) - 11)
		layers.append((-d, (70, 70, 78)))
		layers.append((disc(x, y, 12, 22, 6), (110, 70, 35)))
		layers.append((disc(x, y, 12, 22, 2), (60, 40, 20)))
	elif name == "crate":
		layers.append((box(x, y, 5, 7, 27, 27), (170, 120, 60)))
		layers.append((1.2 - min(abs(x - y - 0), abs(x + y - 32)), (120, 80, 40)))
		layers.append((1 - min(abs(x - 5.5), abs(x - 26.5), abs(y - 7.5), abs(y - 26.5)), (95, 60, 30)))
	elif name == "barrel":
		layers.append((min(box(x, y, 7, 4, 25, 28), disc(x, y, 16, 16, 14)), (150, 95, 45)))
		layers.append((1.2 - min(abs(y - 9), abs(y - 23)), (90, 90, 95)))
	elif name == "sack":
		layers.append((disc(x, y, 16, 19, 10), (215, 195, 150)))
		layers.append((box(x, y, 12, 4, 20, 10), (215, 195, 150)))
		layers.append((box(x, y, 11, 9, 21, 11), (140, 100, 60)))
	elif name == "leaf":
		d = min(disc(x, y, 10, 16, 13), disc(x, y, 22, 16, 13))
		layers.append((d, (90, 130, 50)))
		layers.append((0.8 - abs(y - 16), (60, 90, 30)))
	elif name == "cloth":
		for i, c in enumerate([(150, 40, 60), (60, 80, 160), (210, 190, 120)]):
			layers.append((box(x, y, 5, 8 + i * 6, 27, 14 + i * 6), c))
	elif name == "spices":
		layers.append((box(x, y, 6, 14, 26, 27), (120, 70, 40)))
		layers.append((disc(x, y, 11, 13, 5), (200, 90, 30)))
		layers.append((disc(x, y, 19, 12, 5), (170, 40, 30)))
		layers.append((disc(x, y, 15, 9, 4), (220, 160, 40)))
	elif name == "timber":
		for cy in (11, 17, 23):
			layers.append((box(x, y, 4, cy - 3, 28, cy + 3), (160, 110, 60)))
			layers.append((disc(x, y, 26, cy, 2.5), (210, 170, 110)))
	elif name == "chart":
		layers.append((box(x, y, 5, 6, 27, 26), (225, 210, 170)))
		layers.append((disc(x, y, 13, 14, 4), (120, 150, 80)))
		layers.append((1.3 - min(abs(x - y - 2), abs(x + y - 40)) - max(0, abs(x - 21) - 3), (170, 40, 40)))
	elif name == "jewels":
		layers.append((6 - (abs(x - 10) + abs(y - 18)), (60, 170, 90)))
		layers.append((6 - (abs(x - 22) + abs(y - 18)), (60, 110, 210)))
		layers.append((7 - (abs(x - 16) + abs(y - 10)), (200, 40, 60)))
	return layers


def pixel(px, py):
	index = (py // CELL) * 4 + px // CELL
	if index >= len(ICONS):
		return (0, 0, 0, 0)
	x, y = px % CELL + 0.5, py % CELL + 0.5
	colour, alpha = (0, 0, 0), 0.0
	for distance, c in shape(ICONS[index], x, y):
		a = max(0.0, min(1.0, distance + 0.5))
		if a <= 0:
			continue
		# A dark rim under each layer keeps the pictures readable on the navy slots
		colour = tuple(colour[i] * (1 - a) + c[i] * a for i in range(3))
		alpha = alpha + (1 - alpha) * a
	return (colour[0], colour[1], colour[2], alpha * 255)


# The chart's ship: a hull 16 pixels long with a pointed bow, red inside a white rim, as the round
# marker it replaced was
SHIP = 16


def hull(x, y):
	"""Signed distance in pixels inside the hull outline, bow at the top."""
	bow = 1.0
	half = 5.5 * math.sqrt(max(0.0, min(1.0, (y - bow) / 7.0)))
	return min(half - abs(x - SHIP / 2), y - bow, SHIP - 1 - y)


def ship_pixel(px, py):
	x, y = px + 0.5, py + 0.5
	d = hull(x, y)
	rim = max(0.0, min(1.0, d + 0.5))
	inside = max(0.0, min(1.0, d - 1.2))
	colour = tuple(255 * (1 - inside) + c * inside for c in (224, 64, 48))
	return (colour[0], colour[1], colour[2], rim * 255)


if __name__ == "__main__":
	data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
	write_png(os.path.join(data, "items.png"), CELL * 4, CELL * 4, pixel, channels=4)
	write_png(os.path.join(data, "textures", "chartship.png"), SHIP, SHIP, ship_pixel, channels=4)
	for i, name in enumerate(ICONS):
		print('\t\t<icon name="%s" rect="%d %d %d %d"/>' % (name, (i % 4) * CELL, (i // 4) * CELL, CELL, CELL))
