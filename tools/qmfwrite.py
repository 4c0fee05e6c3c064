#!/usr/bin/env python3
"""Writes a ".qmf" model file from a JSON description.

Usage: qmfwrite.py description.json output.qmf

The description is an object with any of these members:
  "meshes": [{"name", "material", "vertices": [[x, y, z], ...], "normals", "texcoords": [[u, v], ...],
              "tangents": [[...], ...], "colours": [[r, g, b(, a)], ...],
              "polygons": [[a, b, c], ...],
              "skin": {"bones": [name, ...], "weights": [[w, ...], ...], "indices": [[i, ...], ...]}}]
      Vertex attributes are written in the order vertices, normals, texcoords, tangents, colours;
      every one must have one row per vertex.
  "skeleton": [bone, ...] root bones, each {"name", "length", "matrix": [16 numbers, column by
      column] or "position": [x, y, z], "orientation": [w, x, y, z], "scale": [x, y, z],
      "children": [bone, ...]}; matrices are relative to the parent bone.
  "animations": [{"name", "rate", "keysets": [{"target", "rotation": [[frame, w, x, y, z], ...],
      "position": [[frame, x, y, z], ...], "scale": [[frame, x, y, z], ...]}]}]
  "layout": [item, ...] markers, each {"name", "bone", one of "mesh" / "shape" / "instance",
      "position", "orientation" (w x y z), "scale", "children": [item, ...]}
  "materials": [text, ...] material elements copied into the model as they stand.

Everything is checked before writing: row lengths, polygon and skin indices in range, at most
four bone influences per vertex, and every bone with a matrix. Errors go to standard error and
the exit status is 1.
"""

import json
import math
import sys
from xml.sax.saxutils import quoteattr

VERTEX_ATTRIBUTES = [("vertices", (3,)), ("normals", (3,)), ("texcoords", (2,)), ("tangents", (1, 2, 3, 4)), ("colours", (3, 4))]


class DescriptionError(Exception):
	pass


def number(v):
	"""Shortest text that reads back as the same 32-bit float."""
	if isinstance(v, bool) or not isinstance(v, (int, float)) or not math.isfinite(v):
		raise DescriptionError("not a finite number: %r" % (v,))
	if float(v) == int(v) and abs(v) < 1e15:
		return str(int(v))
	return "%.9g" % v


def numbers(values):
	return " ".join(number(v) for v in values)


def rows(name, data, sizes, count=None):
	if not isinstance(data, list) or not data:
		raise DescriptionError("%s: expected a list of rows" % name)
	width = len(data[0]) if isinstance(data[0], list) else -1
	if width not in sizes:
		raise DescriptionError("%s: rows of %d numbers, expected %s" % (name, width, " or ".join(map(str, sizes))))
	for i, row in enumerate(data):
		if not isinstance(row, list) or len(row) != width:
			raise DescriptionError("%s: row %d has a different length" % (name, i))
	if count is not None and len(data) != count:
		raise DescriptionError("%s: %d rows for %d vertices" % (name, len(data), count))
	return width


def bone_matrix(bone):
	if "matrix" in bone:
		m = bone["matrix"]
		if not isinstance(m, list) or len(m) != 16:
			raise DescriptionError("bone %r: matrix needs 16 numbers" % bone.get("name", ""))
		return m
	w, x, y, z = bone.get("orientation", [1, 0, 0, 0])
	sx, sy, sz = bone.get("scale", [1, 1, 1])
	px, py, pz = bone.get("position", [0, 0, 0])
	# Column-major rotation x scale, translation in the last column
	return [
		(1 - 2 * (y * y + z * z)) * sx, (2 * (x * y + w * z)) * sx, (2 * (x * z - w * y)) * sx, 0,
		(2 * (x * y - w * z)) * sy, (1 - 2 * (x * x + z * z)) * sy, (2 * (y * z + w * x)) * sy, 0,
		(2 * (x * z + w * y)) * sz, (2 * (y * z - w * x)) * sz, (1 - 2 * (x * x + y * y)) * sz, 0,
		px, py, pz, 1]


def write_mesh(out, mesh, index):
	name = mesh.get("name", "")
	label = "mesh %r" % (name or index)
	if "vertices" not in mesh:
		raise DescriptionError("%s: no vertices" % label)
	count = len(mesh["vertices"])
	if count > 65536:
		raise DescriptionError("%s: %d vertices, at most 65536 can be indexed" % (label, count))
	out.append('\t<mesh name=%s size="%d">' % (quoteattr(name), count))
	if mesh.get("material"):
		out.append('\t\t<material name=%s/>' % quoteattr(mesh["material"]))
	for tag, sizes in VERTEX_ATTRIBUTES:
		if tag not in mesh:
			continue
		width = rows("%s %s" % (label, tag), mesh[tag], sizes, count)
		attributes = ""
		if tag == "tangents" and width != 3:
			attributes = ' elements="%d"' % width
		elif tag == "colours":
			attributes = ' type="%s"' % ("rgb" if width == 3 else "rgba")
		out.append("\t\t<%s%s>%s</%s>" % (tag, attributes, " ".join(numbers(r) for r in mesh[tag]), tag))
	if "polygons" in mesh:
		rows("%s polygons" % label, mesh["polygons"], (3,))
		for triangle in mesh["polygons"]:
			for i in triangle:
				if not isinstance(i, int) or not 0 <= i < count:
					raise DescriptionError("%s: polygon index %r outside 0..%d" % (label, i, count - 1))
		out.append('\t\t<polygons size="%d">%s</polygons>' % (len(mesh["polygons"]), " ".join(" ".join(map(str, t)) for t in mesh["polygons"])))
	if "skin" in mesh:
		skin = mesh["skin"]
		bones = skin.get("bones", [])
		n = rows("%s skin weights" % label, skin.get("weights"), (1, 2, 3, 4), count)
		if rows("%s skin indices" % label, skin.get("indices"), (n,), count) != n:
			raise DescriptionError("%s: skin weights and indices differ in width" % label)
		for row in skin["indices"]:
			for i in row:
				if not isinstance(i, int) or not 0 <= i < len(bones):
					raise DescriptionError("%s: skin index %r outside the %d skin bones" % (label, i, len(bones)))
		out.append('\t\t<skin size="%d" weightspervertex="%d">' % (len(bones), n))
		for b in bones:
			out.append("\t\t\t<group name=%s/>" % quoteattr(b))
		out.append("\t\t\t<weights>%s</weights>" % " ".join(numbers(r) for r in skin["weights"]))
		out.append("\t\t\t<indices>%s</indices>" % " ".join(" ".join(map(str, r)) for r in skin["indices"]))
		out.append("\t\t</skin>")
	out.append("\t</mesh>")


def write_bone(out, bone, depth):
	tabs = "\t" * depth
	out.append("%s<bone name=%s length=%s>" % (tabs, quoteattr(bone.get("name", "")), quoteattr(number(bone.get("length", 1)))))
	out.append("%s\t<matrix>%s</matrix>" % (tabs, numbers(bone_matrix(bone))))
	for child in bone.get("children", []):
		write_bone(out, child, depth + 1)
	out.append("%s</bone>" % tabs)


def write_animation(out, animation):
	out.append('\t<animation name=%s rate=%s>' % (quoteattr(animation.get("name", "")), quoteattr(number(animation.get("rate", 10)))))
	for keyset in animation.get("keysets", []):
		out.append("\t\t<keyset target=%s>" % quoteattr(keyset.get("target", "")))
		for tag, width in (("rotation", 5), ("position", 4), ("scale", 4)):
			if tag not in keyset:
				continue
			rows("keyset %r %s" % (keyset.get("target", ""), tag), keyset[tag], (width,))
			keys = ['<key frame="%d" value="%s"/>' % (int(k[0]), numbers(k[1:])) for k in keyset[tag]]
			out.append("\t\t\t<%s>%s</%s>" % (tag, "".join(keys), tag))
		out.append("\t\t</keyset>")
	out.append("\t</animation>")


def write_item(out, item, depth):
	tabs = "\t" * depth
	attributes = ""
	for key in ("name", "bone", "mesh", "shape", "instance"):
		if key in item:
			attributes += " %s=%s" % (key, quoteattr(str(item[key])))
	for key in ("position", "orientation", "scale"):
		if key in item:
			attributes += " %s=%s" % (key, quoteattr(numbers(item[key])))
	children = item.get("children", [])
	if not children:
		out.append("%s<item%s/>" % (tabs, attributes))
		return
	out.append("%s<item%s>" % (tabs, attributes))
	for child in children:
		write_item(out, child, depth + 1)
	out.append("%s</item>" % tabs)


def write_model(description):
	out = ['<?xml version="1.0"?>', '<model version="2">']
	for text in description.get("materials", []):
		out.append("\t" + text)
	for i, mesh in enumerate(description.get("meshes", [])):
		write_mesh(out, mesh, i)
	if description.get("skeleton"):
		out.append("\t<skeleton>")
		for bone in description["skeleton"]:
			write_bone(out, bone, 2)
		out.append("\t</skeleton>")
	for animation in description.get("animations", []):
		write_animation(out, animation)
	if description.get("layout"):
		out.append("\t<layout>")
		for item in description["layout"]:
			write_item(out, item, 2)
		out.append("\t</layout>")
	out.append("</model>")
	return "\n".join(out) + "\n"


def main(argv):
	if len(argv) != 3:
		sys.stderr.write("usage: %s description.json output.qmf\n" % argv[0])
		return 2
	try:
		with open(argv[1]) as f:
			text = write_model(json.load(f))
	except (OSError, ValueError, DescriptionError) as e:
		sys.stderr.write("qmfwrite: %s\n" % e)
		return 1
	with open(argv[2], "w") as f:
		f.write(text)
	return 0


if __name__ == "__main__":
	sys.exit(main(sys.argv))
