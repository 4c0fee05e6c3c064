#!/usr/bin/env python3
"""Draws the editor's tool-panel icons into data/editor/editors.png: one 20 x 20 picture per tool,
in a row, in the order of ICONS (the icon list "editors" in data/editor/editor.xml names the cells).
Light strokes on transparency so they read on the dark button skin."""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png

ICONS = ["scene", "compositor", "browser", "particles", "folder", "file", "image", "model", "effect", "up"]
CELL = 20
LIGHT = (225, 232, 240)
ACCENT = (240, 190, 70)
BLUE = (110, 170, 230)


def disc(x, y, cx, cy, r):
	return r - math.hypot(x - cx, y - cy)


def box(x, y, x0, y0, x1, y1):
	return min(x - x0, x1 - x, y - y0, y1 - y)


def segment(x, y, ax, ay, bx, by, width):
	dx, dy = bx - ax, by - ay
	t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
	return width / 2 - math.hypot(x - ax - t * dx, y - ay - t * dy)


def folder(x, y):
	return [(min(box(x, y, 2, 5, 9, 8), 0.8 + 0 * x), ACCENT), (box(x, y, 2, 7, 18, 16), ACCENT), (box(x, y, 3, 9, 17, 15), (200, 140, 40))]


def page(x, y, colour):
	body = min(box(x, y, 4, 2, 16, 18), (16 - x) + (y - 2) - 5)
	return [(body, colour), (min(box(x, y, 11, 2, 16, 7), (x - 11) - (y - 2) + 0.5), (150, 160, 175))]


def shape(name, x, y):
	"""(coverage distance, colour) layers from back to front for one pixel of an icon."""
	if name == "scene":
		# A small tree of nodes
		return [(segment(x, y, 10, 4, 5, 15, 1.4), LIGHT), (segment(x, y, 10, 4, 15, 15, 1.4), LIGHT),
			(disc(x, y, 10, 4, 2.6), ACCENT), (disc(x, y, 5, 15, 2.6), BLUE), (disc(x, y, 15, 15, 2.6), BLUE)]
	if name == "compositor":
		# Two boxes joined by a curved link
		link = min(1.0, 0.8 - abs(y - (13 - 6 * math.sin(max(0, min(1, (x - 7) / 6)) * math.pi / 2))))
		return [(min(link, box(x, y, 7, 0, 13, 20)), ACCENT), (box(x, y, 1, 9, 8, 17), LIGHT), (box(x, y, 12, 3, 19, 11), BLUE)]
	if name == "browser":
		return folder(x, y) + [(box(x, y, 5, 11, 15, 12.4), (255, 240, 200))]
	if name == "particles":
		return [(disc(x, y, cx, cy, r), c) for cx, cy, r, c in [(6, 14, 3.5, ACCENT), (12, 9, 2.8, LIGHT), (15, 15, 2.2, BLUE), (8, 5, 1.8, LIGHT), (16, 4, 1.4, ACCENT)]]
	if name == "folder":
		return folder(x, y)
	if name == "file":
		return page(x, y, LIGHT)
	if name == "image":
		return page(x, y, LIGHT) + [(disc(x, y, 8, 9, 1.8), ACCENT), (min(box(x, y, 5, 11, 15, 16), (y - 11) - abs(x - 11) + 2), (90, 160, 90))]
	if name == "model":
		# A cube seen from a corner
		top = min(3.2 - abs(x - 10) * 0.5 - abs(y - 6), 1.0)
		left = min(box(x, y, 3, 6, 10, 17), (y - 6) - (x - 3) * 0.5 + 3)
		right = min(box(x, y, 10, 6, 17, 17), (y - 6) + (x - 17) * 0.5 + 3)
		return [(left, (150, 170, 200)), (right, (100, 120, 160)), (top, LIGHT)]
	if name == "effect":
		return page(x, y, LIGHT) + [(disc(x, y, 9, 12, 2.4), ACCENT), (disc(x, y, 12, 8, 1.6), (240, 120, 60)), (disc(x, y, 12, 14, 1.3), (240, 120, 60))]
	if name == "up":
		return [(segment(x, y, 10, 4, 10, 16, 2.0), LIGHT), (segment(x, y, 10, 4, 5, 9, 2.0), LIGHT), (segment(x, y, 10, 4, 15, 9, 2.0), LIGHT)]
	return []


def pixel(px, py):
	index = px // CELL
	x, y = px % CELL + 0.5, py + 0.5
	colour, alpha = (0, 0, 0), 0.0
	for distance, c in shape(ICONS[index], x, y):
		a = max(0.0, min(1.0, distance + 0.5))
		if a <= 0:
			continue
		colour = tuple(colour[i] * (1 - a) + c[i] * a for i in range(3)) if alpha > 0 else c
		alpha = alpha + (1 - alpha) * a
	return (colour[0], colour[1], colour[2], alpha * 255)


if __name__ == "__main__":
	out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "editor", "editors.png")
	write_png(out, CELL * len(ICONS), CELL, pixel, channels=4)
	for i, name in enumerate(ICONS):
		print('\t\t<icon name="%s" rect="%d 0 %d %d"/>' % (name, i * CELL, CELL, CELL))
