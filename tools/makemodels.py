#!/usr/bin/env python3
"""Generates the models in data/models with qmfwrite.

Usage: makemodels.py [data folder]   (default: the data folder beside tools/)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qmfwrite  # noqa: E402


def box(size, centre=(0, 0, 0)):
	"""Vertex rows of a box with its own normals and texture coordinates on each face."""
	hx, hy, hz = (s / 2 for s in size)
	cx, cy, cz = centre
	# Each face: normal and the two axes that span it, counter-clockwise seen from outside
	faces = [
		((1, 0, 0), (0, 0, -1), (0, 1, 0)),
		((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
		((0, 1, 0), (1, 0, 0), (0, 0, -1)),
		((0, -1, 0), (1, 0, 0), (0, 0, 1)),
		((0, 0, 1), (1, 0, 0), (0, 1, 0)),
		((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
	]
	vertices, normals, texcoords, polygons = [], [], [], []
	for normal, u, v in faces:
		base = len(vertices)
		for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
			p = [normal[i] + su * u[i] + sv * v[i] for i in range(3)]
			vertices.append([cx + p[0] * hx, cy + p[1] * hy, cz + p[2] * hz])
			normals.append(list(normal))
			texcoords.append([(su + 1) / 2, (sv + 1) / 2])
		polygons += [[base, base + 1, base + 2], [base, base + 2, base + 3]]
	return {"vertices": vertices, "normals": normals, "texcoords": texcoords, "polygons": polygons}


def crate():
	"""A cargo crate one unit across, standing on the ground plane."""
	body = dict(box((1, 1, 1), (0, 0.5, 0)), name="Crate", material="wood")
	return {
		"materials": [
			'<material name="wood" extend="lit"><variable name="colour" type="vec4" value="0.62 0.43 0.24 1"/></material>',
		],
		"meshes": [body],
	}


MODELS = {"crate.qmf": crate}


def main(argv):
	data = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
	folder = os.path.join(data, "models")
	os.makedirs(folder, exist_ok=True)
	for name, build in sorted(MODELS.items()):
		with open(os.path.join(folder, name), "w") as f:
			f.write(qmfwrite.write_model(build()))
	return 0


if __name__ == "__main__":
	sys.exit(main(sys.argv))
