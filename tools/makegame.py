#!/usr/bin/env python3
"""Generates the game's models, materials and textures in the data folder.

Usage: makegame.py [data folder]   (default: the data folder beside tools/)

Models are low-polygon and flat-shaded; their colours come from a palette texture of swatches
(each face samples the inside of one swatch), so one recoloured palette restyles a whole ship.
Ships are skinned on a "root" bone with yards, sails and a rudder that the animations "Sails",
"Wind", "Billow" and "Turn" move; their layouts mark the cannons, the flag and the pennant.
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngwrite  # noqa: E402
import qmfwrite  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Palette: an 8 x 8 grid of 32-pixel swatches in a 256-pixel texture

SWATCH = 32
GRID = 8

# name: (colour, pattern)
SWATCHES = [
	("wood_dark", 0x5a3a22, "planks"), ("wood_mid", 0x84562f, "planks"), ("deck", 0xb8915c, "planks"),
	("mast", 0x7a5634, "grain"), ("black", 0x232327, "planks"), ("red", 0x8e2c20, "planks"),
	("blue", 0x213d6e, "planks"), ("green", 0x2f5c3c, "planks"), ("ochre", 0xc9983a, "planks"),
	("white", 0xe2dac6, "planks"), ("copper", 0x9a5a34, "plates"), ("canvas", 0xf0e6cc, "weave"),
	("canvas_worn", 0xcdbd98, "weave"), ("canvas_red", 0xa8483a, "weave"), ("iron", 0x2c2c30, "noise"),
	("brass", 0xb68c3c, "noise"), ("gold", 0xdcb444, "noise"), ("window", 0x30344a, "panes"),
	("stone", 0xa39d90, "blocks"), ("stone_dark", 0x716c62, "blocks"), ("roof_red", 0xb4532f, "tiles"),
	("roof_slate", 0x4c5564, "tiles"), ("plaster", 0xe8ddc4, "noise"), ("plaster_ochre", 0xdcbf7e, "noise"),
	("plaster_pink", 0xd99c8a, "noise"), ("plaster_blue", 0xa4b6cc, "noise"), ("door", 0x5c3b27, "planks"),
	("leaf", 0x3d7c35, "leaves"), ("leaf_dark", 0x275430, "leaves"), ("palm", 0x5f9230, "leaves"),
	("trunk", 0x7b5c3c, "bark"), ("sand", 0xd9c58f, "noise"), ("rope", 0x9c8058, "grain"),
]
SWATCH_INDEX = {name: i for i, (name, _, _) in enumerate(SWATCHES)}


def rgb(colour):
	return ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255)


def hash_noise(x, y, seed):
	n = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xffffffff
	n = ((n ^ (n >> 13)) * 1274126177) & 0xffffffff
	return ((n ^ (n >> 16)) & 0xffff) / 65535.0


def pattern_shade(pattern, x, y, seed):
	"""Brightness factor of a swatch pixel; x, y within the swatch."""
	n = hash_noise(x, y, seed)
	if pattern == "planks":
		seam = 0.78 if y % 8 == 0 else 1.0
		grain = 0.94 + 0.08 * math.sin(x * 0.7 + math.sin(y * 1.3 + seed) * 2.0)
		butt = 0.8 if (x + (y // 8) * 11) % 29 == 0 else 1.0
		return seam * grain * butt * (0.96 + 0.06 * n)
	if pattern == "grain":
		return (0.92 + 0.08 * math.sin(y * 0.9 + x * 0.15)) * (0.97 + 0.05 * n)
	if pattern == "weave":
		return 0.93 + 0.05 * ((x + y) % 2) + 0.04 * n - (0.06 if y % 10 == 0 else 0)
	if pattern == "plates":
		return (0.82 if x % 8 == 0 or y % 6 == 0 else 1.0) * (0.92 + 0.12 * n)
	if pattern == "blocks":
		row = y // 6
		edge = y % 6 == 0 or (x + row * 5) % 11 == 0
		return (0.75 if edge else 1.0) * (0.9 + 0.16 * hash_noise(x // 3, y // 3, seed))
	if pattern == "tiles":
		return (0.7 if y % 5 == 0 else 1.0) * (0.85 + 0.2 * hash_noise((x + (y // 5) * 3) // 4, y // 5, seed))
	if pattern == "panes":
		return 1.6 if x % 8 == 0 or y % 8 == 0 else 0.9 + 0.2 * (y / SWATCH)
	if pattern == "leaves":
		return 0.78 + 0.36 * hash_noise(x // 2, y // 2, seed)
	if pattern == "bark":
		return (0.85 if x % 5 == 0 else 1.0) * (0.9 + 0.15 * n)
	return 0.93 + 0.1 * n


def palette_pixel(recolour):
	def pixel(x, y):
		index = (y // SWATCH) * GRID + x // SWATCH
		if index >= len(SWATCHES):
			return (128, 128, 128)
		name, colour, pattern = SWATCHES[index]
		colour = recolour.get(name, colour)
		shade = pattern_shade(pattern, x % SWATCH, y % SWATCH, index)
		return tuple(c * shade for c in rgb(colour))
	return pixel


# Swatch interior corners as (u, v); the texture's first row is v = 0 (top)
def swatch_uvs(name):
	i = SWATCH_INDEX[name]
	size = SWATCH * GRID
	x0 = (i % GRID) * SWATCH + 5
	y0 = (i // GRID) * SWATCH + 5
	x1, y1 = x0 + SWATCH - 10, y0 + SWATCH - 10
	return [(x0 / size, y0 / size), (x1 / size, y0 / size), (x1 / size, y1 / size), (x0 / size, y1 / size)]


# ---------------------------------------------------------------------------------------------
# Mesh building

def sub(a, b):
	return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
	return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
	return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
	return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalise(a):
	length = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
	return (0.0, 1.0, 0.0) if length < 1e-9 else (a[0] / length, a[1] / length, a[2] / length)


def rotate_y(p, angle):
	c, s = math.cos(angle), math.sin(angle)
	return (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c)


def quat_y(angle):
	return [math.cos(angle / 2), 0, math.sin(angle / 2), 0]


def quat_axis(axis, angle):
	s = math.sin(angle / 2)
	return [math.cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s]


class MeshBuilder:
	"""Flat-shaded triangles; with bones, every vertex follows one bone (four weights, padded)."""

	def __init__(self, name, material, bones=None):
		self.name, self.material, self.bones = name, material, bones
		self.vertices, self.normals, self.texcoords, self.polygons = [], [], [], []
		self.indices, self.weights = [], []

	def _vertex(self, p, n, uv, bone):
		self.vertices.append([round(c, 5) for c in p])
		self.normals.append([round(c, 5) for c in n])
		self.texcoords.append([round(uv[0], 5), round(uv[1], 5)])
		if self.bones is not None:
			self.indices.append([self.bones.index(bone), 0, 0, 0])
			self.weights.append([1, 0, 0, 0])
		return len(self.vertices) - 1

	def tri(self, a, b, c, swatch, bone="root", uvs=None):
		n = normalise(cross(sub(b, a), sub(c, a)))
		uv = uvs or swatch_uvs(swatch)
		i = [self._vertex(p, n, uv[k], bone) for k, p in enumerate((a, b, c))]
		self.polygons.append(i)

	def quad(self, a, b, c, d, swatch, bone="root", uvs=None):
		"""Corners counter-clockwise seen from the front."""
		uv = uvs or swatch_uvs(swatch)
		n = normalise(add(cross(sub(b, a), sub(c, a)), cross(sub(c, a), sub(d, a))))
		i = [self._vertex(p, n, uv[k], bone) for k, p in enumerate((a, b, c, d))]
		self.polygons += [[i[0], i[1], i[2]], [i[0], i[2], i[3]]]

	def box(self, centre, size, swatch, bone="root", turn=0.0, top=None):
		hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

		def p(x, y, z):
			return add(centre, rotate_y((x, y, z), turn))
		c = [p(-hx, -hy, -hz), p(hx, -hy, -hz), p(hx, hy, -hz), p(-hx, hy, -hz),
			p(-hx, -hy, hz), p(hx, -hy, hz), p(hx, hy, hz), p(-hx, hy, hz)]
		self.quad(c[4], c[5], c[6], c[7], swatch, bone)
		self.quad(c[1], c[0], c[3], c[2], swatch, bone)
		self.quad(c[5], c[1], c[2], c[6], swatch, bone)
		self.quad(c[0], c[4], c[7], c[3], swatch, bone)
		self.quad(c[7], c[6], c[2], c[3], top or swatch, bone)
		self.quad(c[0], c[1], c[5], c[4], swatch, bone)

	def cylinder(self, a, b, r0, r1, swatch, segments=8, bone="root", caps=True):
		"""A tapered cylinder from a (radius r0) to b (radius r1)."""
		axis = normalise(sub(b, a))
		helper = (1, 0, 0) if abs(axis[0]) < 0.9 else (0, 0, 1)
		u = normalise(cross(axis, helper))
		v = cross(axis, u)
		ring = []
		for k in range(segments):
			t = 2 * math.pi * k / segments
			ring.append(add(scale(u, math.cos(t)), scale(v, math.sin(t))))
		for k in range(segments):
			d0, d1 = ring[k], ring[(k + 1) % segments]
			self.quad(add(a, scale(d0, r0)), add(a, scale(d1, r0)), add(b, scale(d1, r1)), add(b, scale(d0, r1)), swatch, bone)
		if caps:
			for k in range(segments):
				d0, d1 = ring[k], ring[(k + 1) % segments]
				if r1 > 0:
					self.tri(b, add(b, scale(d0, r1)), add(b, scale(d1, r1)), swatch, bone)
				if r0 > 0:
					self.tri(a, add(a, scale(d1, r0)), add(a, scale(d0, r0)), swatch, bone)

	def cone(self, base, tip, radius, swatch, segments=7, bone="root"):
		self.cylinder(base, tip, radius, 0.0, swatch, segments, bone)

	def blob(self, centre, radii, swatch, seed, bone="root", rings=4, segments=7, roughness=0.18):
		"""A lumpy ellipsoid, for foliage."""
		rnd = random.Random(seed)
		grid = []
		for r in range(rings + 1):
			phi = math.pi * r / rings
			row = []
			for s in range(segments):
				theta = 2 * math.pi * s / segments + (0.4 if r % 2 else 0)
				k = 1 + (rnd.uniform(-roughness, roughness) if 0 < r < rings else 0)
				row.append(add(centre, (radii[0] * math.sin(phi) * math.cos(theta) * k, radii[1] * math.cos(phi) * k,
					radii[2] * math.sin(phi) * math.sin(theta) * k)))
			grid.append(row)
		for r in range(rings):
			for s in range(segments):
				a, b = grid[r][s], grid[r][(s + 1) % segments]
				c, d = grid[r + 1][(s + 1) % segments], grid[r + 1][s]
				if r == 0:
					self.tri(a, d, c, swatch, bone)
				elif r == rings - 1:
					self.tri(a, c, b, swatch, bone)
					self.tri(a, d, c, swatch, bone)
				else:
					self.quad(a, d, c, b, swatch, bone)

	def double_sided(self, a, b, c, d, swatch, bone="root", uvs=None):
		self.quad(a, b, c, d, swatch, bone, uvs)
		self.quad(d, c, b, a, swatch, bone, [uvs[3], uvs[2], uvs[1], uvs[0]] if uvs else None)

	def build(self):
		mesh = {"name": self.name, "material": self.material, "vertices": self.vertices, "normals": self.normals,
			"texcoords": self.texcoords, "polygons": self.polygons}
		if self.bones is not None:
			mesh["skin"] = {"bones": self.bones, "weights": self.weights, "indices": self.indices}
		return mesh


# ---------------------------------------------------------------------------------------------
# Ships

class Rig:
	def __init__(self, z, height, yard, sail_top, sail_bottom, top_width, bottom_width):
		self.z, self.height, self.yard = z, height, yard
		self.sail_top, self.sail_bottom = sail_top, sail_bottom
		self.top_width, self.bottom_width = top_width, bottom_width


def hull_section(t, length, beam, depth, sheer):
	"""Half-beam, deck height and keel depth at t (0 stern, 1 bow)."""
	if t <= 0.42:
		w = beam * (0.72 + 0.28 * math.sin(t / 0.42 * math.pi / 2))
	else:
		u = (t - 0.42) / 0.58
		w = beam * max(0.0, 1 - u * u) ** 0.75
	h = 0.45 + sheer * ((t - 0.5) * 2) ** 2 + (0.12 if t < 0.15 else 0)
	d = depth * (1 - 0.5 * t ** 4)
	z = -length / 2 + t * length
	return w, h, d, z


def ship(style):
	length, beam, depth, sheer = style["length"], style["beam"], style["depth"], style["sheer"]
	rigs = style["rigs"]
	yard_bones = ["yard%d" % i for i in range(len(rigs))]
	sail_bones = ["sail%d" % i for i in range(len(rigs))]
	hull = MeshBuilder("Hull", "textures/ship", ["root", "rudder"])
	rigging = MeshBuilder("Rigging", "textures/ship", ["root"] + yard_bones)
	sails = MeshBuilder("Sails", "textures/ship", sail_bones)

	# Hull: lofted sections, strakes coloured from the gunwale down
	sections = 12
	levels = [0.0, 0.16, 0.34, 0.55, 0.78, 1.0]
	strakes = [style["rail"], style["band"], style["side"], style["side"], style["bottom"]]
	rings = []
	for i in range(sections + 1):
		t = i / sections
		w, h, d, z = hull_section(t, length, beam, depth, sheer)
		ring = []
		for s in levels:
			x = w * max(0.0, 1 - s ** 2.4) ** 0.5
			y = h - (h + d) * s
			ring.append((x, y, z))
		rings.append(ring)
	for i in range(sections):
		a, b = rings[i], rings[i + 1]
		for k in range(len(levels) - 1):
			swatch = strakes[k]
			p0, p1, q0, q1 = a[k], a[k + 1], b[k], b[k + 1]
			hull.quad(p1, p0, q0, q1, swatch)
			m = lambda p: (-p[0], p[1], p[2])  # noqa: E731
			hull.quad(m(p0), m(p1), m(q1), m(q0), swatch)
		# Deck a little below the rail, and the inside of the bulwark
		w0, h0 = a[0][0], a[0][1]
		w1, h1 = b[0][0], b[0][1]
		deck = 0.16
		hull.quad((-w1, h1 - deck, b[0][2]), (w1, h1 - deck, b[0][2]), (w0, h0 - deck, a[0][2]), (-w0, h0 - deck, a[0][2]), "deck")
		hull.quad((w0, h0, a[0][2]), (w0, h0 - deck, a[0][2]), (w1, h1 - deck, b[0][2]), (w1, h1, b[0][2]), style["inside"])
		hull.quad((-w1, h1, b[0][2]), (-w1, h1 - deck, b[0][2]), (-w0, h0 - deck, a[0][2]), (-w0, h0, a[0][2]), style["inside"])
		# Rail cap
		hull.quad((w0 - 0.06, h0, a[0][2]), (w1 - 0.06, h1, b[0][2]), (w1, h1, b[0][2]), (w0, h0, a[0][2]), "wood_mid")
		hull.quad((-w1 + 0.06, h1, b[0][2]), (-w0 + 0.06, h0, a[0][2]), (-w0, h0, a[0][2]), (-w1, h1, b[0][2]), "wood_mid")
	# Transom with stern windows
	stern = rings[0]
	z0 = stern[0][2]
	for k in range(len(levels) - 1):
		p0, p1 = stern[k], stern[k + 1]
		hull.quad((p1[0], p1[1], z0), (-p1[0], p1[1], z0), (-p0[0], p0[1], z0), (p0[0], p0[1], z0), style["transom"])
	w0, h0 = stern[0][0], stern[0][1]
	windows = max(2, int(w0 / 0.22))
	for k in range(windows):
		x = -w0 * 0.7 + (1.4 * w0) * (k + 0.5) / windows
		hull.box((x, h0 - 0.28, z0 - 0.02), (0.14, 0.16, 0.04), "window")
	hull.box((0, h0 - 0.05, z0 + 0.02), (w0 * 1.6, 0.06, 0.08), "gold")
	# Stern and bow castles
	if style.get("castle"):
		h = stern[0][1]
		hull.box((0, h + 0.12, z0 + 0.55), (w0 * 1.7, 0.24, 1.0), style["rail"], top="deck")
	# Gun ports on both sides at the mounts
	mounts = style["mounts"]
	for z in mounts:
		t = (z + length / 2) / length
		w, h, _, _ = hull_section(t, length, beam, depth, sheer)
		for side in (1, -1):
			hull.box((side * (w + 0.005), h - 0.3, z), (0.02, 0.16, 0.2), "black")
	# Rudder on its own bone, hinged at the stern post
	hull.box((0, -0.15, z0 - 0.12), (0.06, 0.8, 0.24), style["bottom"], "rudder")
	hull.box((0, 0.35, z0 - 0.08), (0.05, 0.3, 0.08), "wood_mid", "rudder")

	# Masts, yards, bowsprit
	deck_y = hull_section(0.5, length, beam, depth, sheer)[1] - 0.16
	bow_w, bow_h, _, bow_z = hull_section(1.0, length, beam, depth, sheer)
	rigging.cylinder((0, bow_h - 0.05, bow_z - 0.3), (0, bow_h + 0.6, bow_z + 1.4), 0.07, 0.035, "mast")
	masts = set()
	for i, rig in enumerate(rigs):
		if rig.z not in masts:
			masts.add(rig.z)
			rigging.cylinder((0, deck_y, rig.z), (0, rig.height, rig.z), 0.1, 0.05, "mast")
			rigging.cylinder((0, rig.height * 0.62, rig.z), (0, rig.height * 0.62 + 0.1, rig.z), 0.16, 0.16, "wood_mid")
		rigging.cylinder((-rig.top_width / 2 - 0.1, rig.yard, rig.z + 0.08), (rig.top_width / 2 + 0.1, rig.yard, rig.z + 0.08), 0.04, 0.04, "mast", 6, yard_bones[i])
		lower = rig.sail_bottom + 0.05
		rigging.cylinder((-rig.bottom_width / 2 - 0.1, lower, rig.z + 0.08), (rig.bottom_width / 2 + 0.1, lower, rig.z + 0.08), 0.035, 0.035, "mast", 6, yard_bones[i])
		# Shrouds: thin lines from the rail to the mast top
		t = (rig.z + length / 2) / length
		w, h, _, _ = hull_section(t, length, beam, depth, sheer)
		for side in (1, -1):
			for dz in (-0.35, 0.0):
				rigging.cylinder((side * w, h, rig.z + dz - 0.2), (side * 0.06, rig.height * 0.9, rig.z), 0.012, 0.012, "rope", 3, caps=False)
	# Stays from the bowsprit to the foremast top
	fore = rigs[-1]
	rigging.cylinder((0, bow_h + 0.55, bow_z + 1.35), (0, fore.height * 0.95, fore.z), 0.012, 0.012, "rope", 3, caps=False)

	# Sails: a bellied grid hanging from the yard, drawn from both sides
	canvas = style["canvas"]
	for i, rig in enumerate(rigs):
		columns, rows = 4, 4
		points = []
		for r in range(rows + 1):
			v = r / rows
			y = rig.sail_top + (rig.sail_bottom - rig.sail_top) * v
			width = rig.top_width + (rig.bottom_width - rig.top_width) * v
			row = []
			for c in range(columns + 1):
				u = c / columns
				x = -width / 2 + width * u
				belly = 0.32 * math.sin(math.pi * u) * math.sin(math.pi * (0.15 + 0.85 * v))
				row.append((x, y, rig.z + 0.14 + belly))
			points.append(row)
		base_uv = swatch_uvs(canvas)
		u0, v0 = base_uv[0]
		u1, v1 = base_uv[2]
		for r in range(rows):
			for c in range(columns):
				uv = [(u0 + (u1 - u0) * c / columns, v0 + (v1 - v0) * r / rows), (u0 + (u1 - u0) * (c + 1) / columns, v0 + (v1 - v0) * r / rows),
					(u0 + (u1 - u0) * (c + 1) / columns, v0 + (v1 - v0) * (r + 1) / rows), (u0 + (u1 - u0) * c / columns, v0 + (v1 - v0) * (r + 1) / rows)]
				a, b, cc, d = points[r][c], points[r][c + 1], points[r + 1][c + 1], points[r + 1][c]
				sails.double_sided(d, cc, b, a, canvas, sail_bones[i], [uv[3], uv[2], uv[1], uv[0]])

	# Skeleton: root; rudder at the stern post; a yard per mast with its sail below it
	rudder_pivot = [0, 0, z0 - 0.02]
	children = [{"name": "rudder", "length": 0.5, "position": rudder_pivot}]
	for i, rig in enumerate(rigs):
		children.append({"name": yard_bones[i], "length": 0.5, "position": [0, rig.yard, rig.z],
			"children": [{"name": sail_bones[i], "length": 0.5, "position": [0, rig.sail_top - rig.yard, 0]}]})
	skeleton = [{"name": "root", "length": 1, "position": [0, 0, 0], "children": children}]

	def keys(bone, frames, rotation=None, scale_key=None):
		# Keys are offsets from the bone's rest pose
		keyset = {"target": bone}
		keyset["rotation"] = [[f] + (rotation(f) if rotation else [1, 0, 0, 0]) for f in frames]
		keyset["position"] = [[f, 0, 0, 0] for f in frames]
		keyset["scale"] = [[f] + (scale_key(f) if scale_key else [1, 1, 1]) for f in frames]
		return keyset

	# "Sails" poses every bone outright (it runs first and replaces the pose); furled at the end
	bones = ["root", "rudder"] + yard_bones
	sails_keys = [keys(bone, [0, 10]) for bone in bones]
	for bone in sail_bones:
		sails_keys.append(keys(bone, list(range(0, 11)), scale_key=lambda f: [1 - 0.12 * f / 10, max(0.06, 1 - 0.94 * (f / 10) ** 0.8), 1 - 0.6 * f / 10]))
	# The others add to that pose, scaled by their weight
	wind_keys = [keys(bone, [0, 1], rotation=lambda f: quat_y(0.55)) for bone in yard_bones]
	# The foot of each sail swings forward as the wind fills it
	billow_keys = [keys(bone, [0, 1], rotation=lambda f: quat_axis((1, 0, 0), -0.22)) for bone in sail_bones]
	turn_keys = [keys("rudder", [0, 1], rotation=lambda f: quat_y(0.6)), keys("root", [0, 1], rotation=lambda f: quat_axis((0, 0, 1), 0.07))]
	animations = [
		{"name": "Sails", "rate": 10, "keysets": sails_keys},
		{"name": "Wind", "rate": 10, "keysets": wind_keys},
		{"name": "Billow", "rate": 10, "keysets": billow_keys},
		{"name": "Turn", "rate": 10, "keysets": turn_keys},
	]

	# Layout: a cannon behind each port facing out, the flag at the stern staff, the pennant at the main top
	layout = []
	for z in mounts:
		t = (z + length / 2) / length
		w, h, _, _ = hull_section(t, length, beam, depth, sheer)
		for side in (1, -1):
			layout.append({"name": "cannon", "instance": "Cannon", "position": [side * (w - 0.32), h - 0.38, z],
				"orientation": quat_y(side * math.pi / 2)})
	stern_h = stern[0][1] + (0.24 if style.get("castle") else 0)
	layout.append({"name": "flag", "instance": "Flag", "position": [0, stern_h + 1.3, z0 + 0.15], "scale": style["flag_scale"]})
	main = max(rigs, key=lambda r: r.height)
	layout.append({"name": "pennant", "instance": "Pennant", "position": [0, main.height + 0.02, main.z]})
	# The stern flagstaff
	hull.cylinder((0, stern_h - 0.1, z0 + 0.15), (0, stern_h + 1.35, z0 + 0.15), 0.03, 0.02, "mast")

	collision = MeshBuilder("COLLISION_hull", "")
	collision.box((0, 0, 0), (beam * 2, 1.2, length), "black")

	return {
		"meshes": [hull.build(), rigging.build(), sails.build(), collision.build()],
		"skeleton": skeleton,
		"animations": animations,
		"layout": layout,
	}


def sloop():
	return ship({
		"length": 5.2, "beam": 0.95, "depth": 0.75, "sheer": 0.18,
		"rail": "black", "band": "red", "side": "wood_dark", "bottom": "copper", "inside": "red", "transom": "black",
		"canvas": "canvas_worn",
		# A course and a topsail on one mast
		"rigs": [Rig(0.35, 5.2, 4.4, 4.4, 1.1, 2.3, 2.9), Rig(0.35, 5.2, 5.0, 5.0, 4.5, 1.4, 2.0)],
		"mounts": [-1.25, -0.4, 0.45, 1.3],
		"flag_scale": [0.9, 0.9, 0.9],
	})


def brig():
	return ship({
		"length": 5.8, "beam": 1.1, "depth": 0.85, "sheer": 0.22, "castle": True,
		"rail": "green", "band": "ochre", "side": "wood_mid", "bottom": "copper", "inside": "green", "transom": "green",
		"canvas": "canvas",
		"rigs": [Rig(-0.9, 5.0, 4.3, 4.3, 1.1, 2.3, 2.8), Rig(1.25, 5.3, 4.6, 4.6, 1.2, 2.4, 3.0)],
		"mounts": [-1.6, -0.6, 0.4, 1.4],
		"flag_scale": [1, 1, 1],
	})


def frigate():
	return ship({
		"length": 6.6, "beam": 1.2, "depth": 0.95, "sheer": 0.2, "castle": True,
		"rail": "black", "band": "ochre", "side": "black", "bottom": "copper", "inside": "red", "transom": "blue",
		"canvas": "canvas",
		"rigs": [Rig(-1.7, 5.0, 4.4, 4.4, 1.2, 2.1, 2.6), Rig(0.2, 6.0, 5.2, 5.2, 1.3, 2.7, 3.3), Rig(1.95, 5.5, 4.8, 4.8, 1.25, 2.5, 3.0)],
		"mounts": [-2.2, -1.45, -0.7, 0.05, 0.8, 1.55, 2.3],
		"flag_scale": [1.2, 1.2, 1.2],
	})


# ---------------------------------------------------------------------------------------------
# Small props

def cannon():
	m = MeshBuilder("Cannon", "textures/ship")
	m.cylinder((0, 0.1, -0.25), (0, 0.1, 0.3), 0.075, 0.055, "iron", 10)
	m.cylinder((0, 0.1, 0.26), (0, 0.1, 0.33), 0.07, 0.07, "iron", 10)
	m.cylinder((0, 0.1, -0.3), (0, 0.1, -0.25), 0.03, 0.06, "iron", 8)
	m.box((0, 0.01, -0.05), (0.2, 0.1, 0.42), "wood_mid")
	for side in (1, -1):
		for z in (-0.18, 0.1):
			m.cylinder((side * 0.1, 0.0, z), (side * 0.14, 0.0, z), 0.06, 0.06, "wood_dark", 8)
	return {"meshes": [m.build()]}


def flag():
	# In the y-z plane, flying astern (-z) from the staff; the texture shows the whole flag
	m = MeshBuilder("Flag", "flag.mat")
	columns, rows = 8, 4
	for r in range(rows):
		for c in range(columns):
			def p(cc, rr):
				return (0.0, -0.7 * rr / rows, -1.1 * cc / columns)

			def uv(cc, rr):
				return (cc / columns, rr / rows)
			m.quad(p(c, r + 1), p(c + 1, r + 1), p(c + 1, r), p(c, r), "canvas", uvs=[uv(c, r + 1), uv(c + 1, r + 1), uv(c + 1, r), uv(c, r)])
	return {"meshes": [m.build()]}


def pennant():
	m = MeshBuilder("Pennant", "flag.mat")
	segments = 10
	for s in range(segments):
		def p(k, side):
			half = 0.12 * (1 - k / segments)
			return (0.0, side * half, -2.4 * k / segments)

		def uv(k, side):
			return (k / segments, 0.5 - side * 0.5)
		m.quad(p(s, -1), p(s + 1, -1), p(s + 1, 1), p(s, 1), "canvas", uvs=[uv(s, -1), uv(s + 1, -1), uv(s + 1, 1), uv(s, 1)])
	return {"meshes": [m.build()]}


def trees():
	palm = MeshBuilder("Palm", "textures/town")
	bend = [(0, 0), (0.08, 0.9), (0.25, 1.8), (0.5, 2.6)]
	for k in range(len(bend) - 1):
		a, b = bend[k], bend[k + 1]
		palm.cylinder((a[0], a[1] - (0.3 if k == 0 else 0), 0), (b[0], b[1], 0), 0.13 - 0.02 * k, 0.11 - 0.02 * k, "trunk", 6)
	top = (0.5, 2.6, 0)
	for f in range(7):
		angle = 2 * math.pi * f / 7
		tip = add(top, (math.cos(angle) * 1.5, -0.55, math.sin(angle) * 1.5))
		mid = add(top, (math.cos(angle) * 0.8, 0.25, math.sin(angle) * 0.8))
		side = (-math.sin(angle) * 0.32, 0, math.cos(angle) * 0.32)
		for a, b in ((top, mid), (mid, tip)):
			wa = 0.0 if a is top else 1.0
			palm.double_sided(add(a, scale(side, wa)), add(b, scale(side, 0.2 if b is tip else 1.0)),
				sub(b, scale(side, 0.2 if b is tip else 1.0)), sub(a, scale(side, wa)), "palm")
	palm.blob((0.5, 2.5, 0), (0.18, 0.14, 0.18), "trunk", 3, rings=3, segments=5)

	oak = MeshBuilder("Broadleaf", "textures/town")
	oak.cylinder((0, -0.4, 0), (0, 1.3, 0), 0.17, 0.12, "trunk", 6)
	oak.blob((0, 1.9, 0), (1.0, 0.8, 1.0), "leaf", 11)
	oak.blob((0.45, 1.55, 0.3), (0.6, 0.5, 0.6), "leaf_dark", 12)
	oak.blob((-0.4, 1.6, -0.25), (0.55, 0.5, 0.55), "leaf", 13)

	pine = MeshBuilder("Conifer", "textures/town")
	pine.cylinder((0, -0.4, 0), (0, 0.7, 0), 0.12, 0.09, "trunk", 6)
	for k, (y, r, h) in enumerate(((0.5, 0.85, 1.2), (1.2, 0.68, 1.05), (1.85, 0.48, 0.95))):
		pine.cone((0, y, 0), (0, y + h, 0), r, "leaf_dark" if k % 2 == 0 else "leaf", 8)
	return {"meshes": [palm.build(), oak.build(), pine.build()]}


# ---------------------------------------------------------------------------------------------
# Town: the harbour at the origin; the houses set down on the ground behind it (+z is inland)

def house(name, width, depth, height, wall, roof, seed, floors=1):
	m = MeshBuilder(name, "textures/town")
	# Walls reach into the ground so slopes never show a gap
	m.box((0, (height - 1.5) / 2, 0), (width, height + 1.5, depth), wall)
	ridge = height + min(width, depth) * 0.45
	hw, hd = width / 2 + 0.12, depth / 2 + 0.12
	m.quad((-hw, height, -hd), (hw, height, -hd), (hw, ridge, 0), (-hw, ridge, 0), roof)
	m.quad((hw, height, hd), (-hw, height, hd), (-hw, ridge, 0), (hw, ridge, 0), roof)
	m.tri((-hw + 0.12, height, hd - 0.12), (-hw + 0.12, height, -hd + 0.12), (-hw + 0.12, ridge, 0), wall)
	m.tri((hw - 0.12, height, -hd + 0.12), (hw - 0.12, height, hd - 0.12), (hw - 0.12, ridge, 0), wall)
	# Door and windows on the side facing the sea (-z)
	m.box((0, 0.35, -depth / 2 - 0.01), (0.32, 0.7, 0.04), "door")
	rnd = random.Random(seed)
	for f in range(floors):
		y = 0.95 + f * 0.9
		for x in (-width * 0.3, width * 0.3):
			if f == 0 and abs(x) < 0.3:
				continue
			m.box((x, y, -depth / 2 - 0.01), (0.22, 0.3, 0.04), "window")
		if rnd.random() < 0.7:
			m.box((width / 2 + 0.01, 0.95 + f * 0.9, 0), (0.04, 0.3, 0.22), "window")
	m.box((width * 0.25, ridge - 0.1, depth * 0.15), (0.22, 0.6, 0.22), "stone_dark")
	return m.build()


def tower():
	m = MeshBuilder("Church", "textures/town")
	m.box((0, 0.2, 1.0), (1.8, 3.6, 2.6), "plaster")
	m.quad((-1.0, 2.0, -0.4), (1.0, 2.0, -0.4), (1.0, 2.9, 1.0), (-1.0, 2.9, 1.0), "roof_red")
	m.quad((1.0, 2.0, 2.4), (-1.0, 2.0, 2.4), (-1.0, 2.9, 1.0), (1.0, 2.9, 1.0), "roof_red")
	m.tri((-0.9, 2.0, 2.3), (-0.9, 2.0, -0.3), (-0.9, 2.9, 1.0), "plaster")
	m.tri((0.9, 2.0, -0.3), (0.9, 2.0, 2.3), (0.9, 2.9, 1.0), "plaster")
	m.box((0, 1.2, -0.5), (1.1, 5.4, 1.1), "plaster")
	m.box((0, 3.95, -0.5), (1.2, 0.12, 1.2), "stone")
	for side in range(4):
		angle = side * math.pi / 2
		m.box(add((0, 3.4, -0.5), rotate_y((0, 0, -0.56), angle)), (0.3, 0.55, 0.04), "window", turn=angle)
	m.cone((0, 3.95, -0.5), (0, 5.3, -0.5), 0.8, "roof_red", 4)
	m.box((0, 0.45, -1.06), (0.45, 0.9, 0.04), "door")
	return m.build()


def warehouse():
	m = MeshBuilder("Warehouse", "textures/town")
	m.box((0, 0.25, 0), (3.0, 2.5, 1.8), "stone")
	m.quad((-1.6, 1.5, -1.0), (1.6, 1.5, -1.0), (1.6, 2.3, 0), (-1.6, 2.3, 0), "roof_slate")
	m.quad((1.6, 1.5, 1.0), (-1.6, 1.5, 1.0), (-1.6, 2.3, 0), (1.6, 2.3, 0), "roof_slate")
	m.tri((-1.5, 1.5, 0.9), (-1.5, 1.5, -0.9), (-1.5, 2.3, 0), "stone")
	m.tri((1.5, 1.5, -0.9), (1.5, 1.5, 0.9), (1.5, 2.3, 0), "stone")
	m.box((0, 0.6, -0.91), (1.0, 1.2, 0.04), "door")
	for x in (-1.0, 1.0):
		m.box((x, 1.05, -0.91), (0.3, 0.3, 0.04), "window")
	for k, x in enumerate((-1.7, -1.85)):
		m.box((x, 0.25 + k * 0.0, -0.6 + k * 0.5), (0.4, 0.5, 0.4), "wood_mid")
	return m.build()


# The harbour keeps within reach of the town's trade: a ship lying still with her bow (the bowsprit
# over the deck) or her side against the end of the pier or an end of the quay is well inside the
# 10 units of the town's middle, where the pier meets the quay
def quay():
	m = MeshBuilder("Quay", "textures/town")
	# Stone quay along the shore
	m.box((0, -0.35, 0.3), (6.6, 1.3, 1.6), "stone", top="stone_dark")
	# Crates and barrels on the quay
	for k, x in enumerate((-2.7, -2.2, 1.8)):
		m.box((x, 0.55, 0.5), (0.42, 0.42, 0.42), "wood_mid", turn=0.3 * k)
	for x in (2.4, 2.8):
		m.cylinder((x, 0.3, 0.8), (x, 0.8, 0.8), 0.2, 0.2, "wood_dark", 8)
	return m.build()


def pier():
	m = MeshBuilder("Pier", "textures/town")
	# A wooden pier running out to sea from the middle of the quay
	m.box((0, 0.34, -2.6), (1.3, 0.1, 4.4), "deck")
	for z in (-0.8, -2.1, -3.4, -4.6):
		for x in (-0.55, 0.55):
			m.cylinder((x, -1.5, z), (x, 0.45, z), 0.09, 0.09, "wood_dark", 6)
	for z in (-1.5, -2.8, -4.1):
		for x in (-0.6, 0.6):
			m.cylinder((x, 0.39, z), (x, 0.62, z), 0.06, 0.05, "iron", 6)
	# Lantern post at a corner of the pier's end, clear of a bowsprit laid over the deck
	m.cylinder((-0.5, 0.39, -4.6), (-0.5, 1.9, -4.6), 0.05, 0.04, "iron", 6)
	m.box((-0.5, 2.0, -4.6), (0.22, 0.3, 0.22), "gold")
	return m.build()


def town():
	meshes = [quay(), pier(), house("House", 1.6, 1.4, 1.3, "plaster", "roof_red", 1),
		house("TallHouse", 1.4, 1.4, 2.2, "plaster_ochre", "roof_red", 2, floors=2),
		house("PinkHouse", 1.8, 1.3, 1.4, "plaster_pink", "roof_slate", 3),
		house("BlueHouse", 1.3, 1.5, 1.5, "plaster_blue", "roof_red", 4), tower(), warehouse()]
	# Close about the harbour: a ship run aground anywhere against the houses lies within the town's
	# 10 units, as a player who sees herself in the town expects
	street = [
		("Warehouse", (-3.0, 0, 2.5), -0.1), ("House", (0.2, 0, 2.7), 0.05), ("PinkHouse", (2.7, 0, 2.5), 0.12),
		("House", (-4.1, 0, 4.9), 0.4), ("TallHouse", (-1.5, 0, 4.7), -0.2), ("BlueHouse", (1.3, 0, 4.8), 0.25),
		("Church", (3.9, 0, 5.1), -0.35), ("BlueHouse", (-2.8, 0, 6.9), -0.3), ("PinkHouse", (-0.3, 0, 6.8), -0.1),
		("TallHouse", (2.2, 0, 7.0), 0.3),
	]
	children = [{"name": "%s %d" % (mesh, i), "mesh": mesh, "position": list(p), "orientation": quat_y(turn)}
		for i, (mesh, p, turn) in enumerate(street)]
	layout = [
		{"name": "Quay", "mesh": "Quay", "position": [0, 0, 0]},
		{"name": "Pier", "mesh": "Pier", "position": [0, 0, 0]},
		{"name": "Street", "position": [0, 0, 0], "children": children},
	]
	return {"meshes": meshes, "layout": layout}


# ---------------------------------------------------------------------------------------------
# Textures

def flag_pirate(x, y, w, h):
	u, v = x / w, y / h
	colour = (22, 22, 26)
	dx, dy = u - 0.5, (v - 0.42) * h / w
	skull = dx * dx / 0.018 + dy * dy / 0.012 < 1
	jaw = abs(dx) < 0.08 and 0.5 < v < 0.6
	eye = (abs(abs(dx) - 0.055) < 0.028 and abs(v - 0.4) < 0.05)
	bones = (abs((u - 0.5) - (v - 0.72) * 1.2) < 0.04 or abs((u - 0.5) + (v - 0.72) * 1.2) < 0.04) and 0.58 < v < 0.88
	if (skull or jaw or bones) and not eye:
		colour = (236, 232, 220)
	return colour


def flag_merchant(x, y, w, h):
	u, v = x / w, y / h
	if u < 0.42 and v < 0.54:
		star = (int(u * 20) + int(v * 16)) % 3 == 0 and int(u * 40) % 2 == 0 and int(v * 32) % 2 == 0
		return (240, 236, 210) if star else (30, 56, 120)
	return (176, 34, 40) if int(v * 7) % 2 == 0 else (240, 236, 226)


def flag_privateer(x, y, w, h):
	u, v = x / w, y / h
	if abs(u - v) < 0.1:
		return (20, 20, 24)
	return (168, 28, 30)


def flag_navy(x, y, w, h):
	u, v = x / w, y / h
	if abs(u - 0.5) < 0.07 or abs(v - 0.5) < 0.1:
		return (196, 28, 36)
	if abs(u - 0.5) < 0.11 or abs(v - 0.5) < 0.15:
		return (244, 244, 240)
	return (22, 44, 108)


def pennant_black(x, y, w, h):
	return (24, 24, 28) if x / w > 0.12 else (200, 30, 30)


def pennant_navy(x, y, w, h):
	v = y / h
	return (200, 32, 40) if v < 0.33 else (244, 244, 240) if v < 0.67 else (24, 48, 120)


def shaded(function, w, h, seed):
	def pixel(x, y):
		c = function(x, y, w, h)
		k = 0.93 + 0.1 * hash_noise(x // 2, y // 2, seed) - (0.05 if y % 4 == 0 else 0)
		return tuple(v * k for v in c)
	return pixel


def detail_noise(x, y):
	# Tileable value noise of three octaves, grey
	total, amplitude = 0.0, 0.5
	for octave in range(3):
		cell = 32 >> octave
		gx, gy = x / cell, y / cell
		x0, y0 = int(gx), int(gy)
		fx, fy = gx - x0, gy - y0
		fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
		period = 256 // cell

		def corner(i, j):
			return hash_noise(i % period, j % period, octave + 7)
		top = corner(x0, y0) * (1 - fx) + corner(x0 + 1, y0) * fx
		bottom = corner(x0, y0 + 1) * (1 - fx) + corner(x0 + 1, y0 + 1) * fx
		total += amplitude * (top * (1 - fy) + bottom * fy)
		amplitude *= 0.5
	v = 255 * (0.25 + total * 0.85)
	return (v, v, v)


# ---------------------------------------------------------------------------------------------
# Materials. The shaders they name are written by hand in data/shaders/, the one place they are kept

LIGHT = '<shared name="light"/>'


def material(comment, body):
	"""A material file: its comment, then its elements (tab-indented lines)"""
	return '<?xml version="1.0"?>\n<material>\n\t<!-- %s -->\n%s</material>\n' % (comment, body)


def sunlit_shader(name, vertex, fragment):
	"""A shader whose fragment part takes the sun's shading from shade.frag"""
	return """	<shader name="%s">
		<source type="vertex" file="shaders/%s"/>
		<source type="fragment" file="shaders/%s"/>
		<source type="fragment" file="shaders/shade.frag"/>
	</shader>
""" % (name, vertex, fragment)


# Where a vertex lands on the screen and in the world
PLACED = """	<variable name="transform" type="auto" value="modelviewprojection_matrix"/>
	<variable name="model" type="auto" value="model_matrix"/>
"""
WHITE = '\t<texture name="diffusemap" file="#ffffff"/>\n'
DETAIL = '\t<texture name="detailmap" file="textures/noise.png"/>\n'
CAMERA = '\t<variable name="cameraPosition" type="auto" value="camera_position"/>\n'
SKIN = '\t<variable name="skinMatrices" type="auto" value="skin_matrices"/>\n'
TIME = '\t<variable name="time" type="auto" value="time"/>\n'
LIT = '\t%s\n' % LIGHT
TWO_SIDED = '\t<state cull="none"/>\n'

MATERIALS = {
	"object.mat": material("Static objects: the diffuse map lit by the sun",
		sunlit_shader("object", "object.glsl", "object.glsl") + WHITE + PLACED + CAMERA + LIT),
	"animated.mat": material("Skinned objects: four bone influences per vertex; sails are drawn from both sides",
		sunlit_shader("animated", "animated.vert", "object.glsl") + WHITE + PLACED + CAMERA + SKIN + LIT + TWO_SIDED),
	"animated1.mat": material("Skinned objects with any other bone count; sails are drawn from both sides",
		sunlit_shader("animated1", "animated.vert", "object.glsl") + WHITE + PLACED + CAMERA + SKIN + LIT + TWO_SIDED),
	"island.mat": material("Terrain coloured by height and slope: sea floor, beach, grass, rock",
		sunlit_shader("island", "island.glsl", "island.glsl") + DETAIL + PLACED + LIT),
	"sea.mat": material("The sea: rolling waves over a see-through surface that mirrors the sky, ships and islands",
		'\t<shader file="shaders/sea.glsl"/>\n' + DETAIL
		+ '\t<!-- What the compositor\'s reflection pass saw from under the surface -->\n'
		+ '\t<texture name="reflection" buffer="reflection"/>\n'
		+ PLACED + TIME + CAMERA + LIT + '\t<blend mode="alpha"/>\n\t<state depthWrite="0"/>\n'),
	"flag.mat": material("Flags and pennants: cloth waving in the wind, seen from both sides",
		'\t<shader file="shaders/flag.glsl"/>\n' + WHITE + PLACED + TIME + LIT + TWO_SIDED),
}

MODELS = {
	"sloop.qmf": sloop, "brig.qmf": brig, "frigate.qmf": frigate, "cannon.qmf": cannon, "flag.qmf": flag,
	"pennant.qmf": pennant, "trees.qmf": trees, "town.qmf": town,
}

# Palettes: the ships' and town's colours, and the privateer's darker variant
PALETTES = {
	"ship.png": {},
	"privateer.png": {"canvas": 0x3a3632, "canvas_worn": 0x4a4038, "red": 0x5a1a18, "wood_dark": 0x2e241c, "black": 0x141416},
	"town.png": {},
}

FLAGS = {
	"flag_pirate.png": (flag_pirate, 96, 64), "flag_merchant.png": (flag_merchant, 96, 64),
	"flag_privateer.png": (flag_privateer, 96, 64), "flag_navy.png": (flag_navy, 96, 64),
	"pennant_black.png": (pennant_black, 128, 16), "pennant_navy.png": (pennant_navy, 128, 16),
}


def main(argv):
	data = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
	textures = os.path.join(data, "textures")
	os.makedirs(textures, exist_ok=True)
	for name, build in sorted(MODELS.items()):
		with open(os.path.join(data, name), "w") as f:
			f.write(qmfwrite.write_model(build()))
	for name, text in sorted(MATERIALS.items()):
		with open(os.path.join(data, name), "w") as f:
			f.write(text)
	for name, recolour in sorted(PALETTES.items()):
		pngwrite.write_png(os.path.join(textures, name), SWATCH * GRID, SWATCH * GRID, palette_pixel(recolour))
	for i, (name, (function, w, h)) in enumerate(sorted(FLAGS.items())):
		pngwrite.write_png(os.path.join(textures, name), w, h, shaded(function, w, h, i))
	pngwrite.write_png(os.path.join(textures, "noise.png"), 256, 256, detail_noise)
	return 0


if __name__ == "__main__":
	sys.exit(main(sys.argv))
