/*
 * Builds the sea's grid mesh and moves it after a point, one cell at a time.
 */
#include "ocean.h"
#include "object.h"
#include <base/drawablemesh.h>
#include <base/mesh.h>
#include <base/shapes.h>
#include <cmath>

Ocean::Ocean(float size, int cells) : SceneNode("Sea Plane"), m_size(size), m_cellSize(size / (cells > 0 ? cells : 1)) {
	// The shape's subdivisions are the lines between cells
	m_mesh = base::createGrid(vec2(size, size), cells > 0 ? cells - 1 : 0);
	attach(new base::DrawableMesh(m_mesh, Object::getMaterial("sea.mat"), 8));
}

Ocean::~Ocean() {
	deleteDrawables(false);
	delete m_mesh;
}

void Ocean::follow(const vec3& p) {
	// Rounds down below zero too: with cells of 10, 27 becomes 20 and -3 becomes -10.
	vec3 q(floorf(p.x / m_cellSize) * m_cellSize, 0, floorf(p.z / m_cellSize) * m_cellSize);
	if(!(q == m_position)) setPosition(q);
}
