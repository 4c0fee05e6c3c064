/*
 * Collects coloured lines and draws them through one drawable per DebugLines object, attached to a
 * node in each scene. The shape calls all end in push, which only appends vertex pairs;
 * DebugLines::update uploads them. New and dying lines wait in two lists until the manager's
 * update, which registers the additions and takes over their drawables, then deletes those of
 * removed lines, then uploads according to mode. The current manager is static state, and lines
 * made without one are not registered.
 */
#include <base/debuggeometry.h>
#include <base/autovariablesource.h>
#include <base/material.h>
#include <base/renderstate.h>
#include <base/scene.h>
#include <base/shader.h>
#include <base/opengl.h>
#include <cmath>
#include <cstdio>

using namespace base;

DebugGeometryManager* DebugGeometryManager::s_instance = nullptr;
// The manager createSceneNode made: it serves the whole process, and a manager made later only
// stands in for it while that one lives
static DebugGeometryManager* processManager = nullptr;

// ---- Drawable -----------------------------------------------------------------------------------

DebugGeometryDrawable::DebugGeometryDrawable(float lineWidth) : m_vertexCount(0), m_lineWidth(lineWidth) {}

DebugGeometryDrawable::~DebugGeometryDrawable() { m_buffer.destroyBuffer(); }

void DebugGeometryDrawable::draw(RenderState& state) {
	if(m_vertexCount == 0) return;
	state.bindMaterial(m_material);
	bindVertexArray();
	if(m_lineWidth != 1) glLineWidth(m_lineWidth);
	glDrawArrays(GL_LINES, 0, m_vertexCount);
	if(m_lineWidth != 1) glLineWidth(1);
	GL_CHECK_ERROR;
}

// ---- Scene node ---------------------------------------------------------------------------------

DebugGeometrySceneNode::~DebugGeometrySceneNode() {
	// The drawables outlive this node: none may keep pointing at its matrix
	for(Drawable* d : m_drawables) {
		if(&d->getTransform() == &m_derived) d->setTransform(nullptr);
	}
	m_drawables.clear();
	if(DebugGeometryManager* manager = DebugGeometryManager::getInstance()) manager->removeNode(this);
}

// ---- Manager ------------------------------------------------------------------------------------

DebugGeometryManager::DebugGeometryManager() : m_queue(10), m_visible(true), m_material(nullptr) { s_instance = this; }

DebugGeometryManager::~DebugGeometryManager() {
	if(processManager == this) processManager = nullptr;
	if(s_instance == this) s_instance = nullptr;
	std::vector<DebugGeometrySceneNode*> nodes;
	nodes.swap(m_nodes);
	// Nodes go before the drawables, because the node destructor still reads the transform of each
	// drawable it holds.
	for(DebugGeometrySceneNode* node : nodes) delete node;
	// Objects pending removal are gone already; the others lose their manager and drawable
	for(DebugLines* lines : m_removals) {
		auto it = m_lines.find(lines);
		if(it == m_lines.end()) continue;
		delete it->second;
		m_lines.erase(it);
	}
	for(auto& entry : m_lines) {
		entry.first->m_manager = nullptr;
		entry.first->m_drawable = nullptr;
		delete entry.second;
	}
	// Lines still waiting to be registered own their drawable, so they lose just the manager and
	// delete the drawable themselves.
	for(DebugLines* lines : m_additions) {
		bool removed = false;
		for(DebugLines* r : m_removals) removed = removed || r == lines;
		if(!removed) lines->m_manager = nullptr;
	}
}

Material* DebugGeometryManager::getDefaultMaterial() {
	static Material* material = nullptr;
	static unsigned context = 0;
	if(material && context == getGLContextCount()) return material;
	// The shader of an earlier context went with it: the material keeps its place, which lines
	// and managers hold, and gets a shader made in this one
	context = getGLContextCount();
	static const char* vertexSource = "#version 130\nin vec4 vertex;\nin vec4 colour;\nout vec4 vColour;\n"
	                                  "uniform mat4 transform;\nvoid main() { gl_Position=transform * vertex; vColour=colour; }\n";
	static const char* fragmentSource = "#version 130\nin vec4 vColour;\nout vec4 fragment;\nvoid main() { fragment = vColour; }\n";
	ShaderPart vertex(ShaderPart::VERTEX, vertexSource);
	ShaderPart fragment(ShaderPart::FRAGMENT, fragmentSource);
	Shader* shader = new Shader(std::vector<ShaderPart*> { &vertex, &fragment });
	shader->bindAttribute("vertex", 0);
	shader->bindAttribute("colour", 4);
	if(!material) material = new Material;
	Pass* pass = material->getPass(0);
	// A new context replaces only the shader; the pass keeps its transform variable and any depth
	// setting made by addToScene.
	if(!pass) {
		pass = material->addPass("default");
		pass->getVariables().setAuto("transform", AUTO_MODELVIEWPROJECTION_MATRIX);
	}
	delete pass->getShader();
	pass->setShader(shader);
	pass->compile();
	if(!shader->isCompiled()) printf("Error: Default debug material not compiled\n");
	return material;
}

DebugGeometrySceneNode* DebugGeometryManager::createSceneNode(Scene* scene, int queue, bool keepMaterial) {
	// A manager made elsewhere takes over as the instance. Once it is destroyed the instance is
	// null, and the next call here returns to the process manager instead of making another.
	if(!s_instance) s_instance = processManager ? processManager : (processManager = new DebugGeometryManager);
	DebugGeometryManager* manager = s_instance;
	if(!keepMaterial && !manager->m_material) manager->setMaterial(getDefaultMaterial());
	manager->setQueue(queue);
	// Without a scene the call still makes sure that a manager exists and sets its material and
	// queue.
	if(!scene) return nullptr;
	DebugGeometrySceneNode* node = new DebugGeometrySceneNode;
	// A scene made after the lines were switched off (a restarted game) shows none either
	node->setVisible(manager->m_visible);
	for(auto& entry : manager->m_lines) node->attach(entry.second);
	manager->m_nodes.push_back(node);
	scene->getRoot()->addChild(node);
	return node;
}

DebugGeometrySceneNode* DebugGeometryManager::addToScene(Scene* scene, int queue, bool overlay) {
	DebugGeometrySceneNode* node = createSceneNode(scene, queue, false);
	// This alters the one shared default material, so it reaches any lines drawn with it, in other
	// scenes too.
	if(overlay) getDefaultMaterial()->getPass(0)->state.depthFunction = DrawState::DEPTH_ALWAYS;
	return node;
}

void DebugGeometryManager::setMaterial(Material* material) {
	m_material = material;
	for(auto& entry : m_lines) entry.second->setMaterial(material);
}

void DebugGeometryManager::setQueue(int queue) {
	m_queue = queue;
	for(auto& entry : m_lines) entry.second->setQueue(queue);
}

void DebugGeometryManager::setVisible(bool visible) {
	m_visible = visible;
	for(DebugGeometrySceneNode* node : m_nodes) node->setVisible(visible);
}

bool DebugGeometryManager::isRegistered(const DebugLines* lines) const {
	return m_lines.count(const_cast<DebugLines*>(lines)) > 0;
}

void DebugGeometryManager::removeNode(DebugGeometrySceneNode* node) {
	for(size_t i = 0; i < m_nodes.size(); ++i) {
		if(m_nodes[i] == node) {
			m_nodes.erase(m_nodes.begin() + i);
			return;
		}
	}
}

void DebugGeometryManager::update() {
	for(DebugLines* lines : m_additions) {
		// Lines both added and removed since the last update are already destroyed: their address
		// may be compared but not followed.
		bool removed = false;
		for(DebugLines* r : m_removals) removed = removed || r == lines;
		if(removed) {
			printf("Error: DebugLines probably not static.\n");
			continue;
		}
		DebugGeometryDrawable*& drawable = m_lines[lines];
		if(drawable) continue;
		// From here the manager owns the drawable, and deletes it when the lines are removed.
		drawable = lines->m_drawable;
		for(DebugGeometrySceneNode* node : m_nodes) node->attach(drawable);
		drawable->setMaterial(m_material);
		drawable->setQueue(m_queue);
	}
	for(DebugLines* lines : m_removals) {
		auto it = m_lines.find(lines);
		if(it == m_lines.end()) continue;
		// Every node must let go of the drawable before it is deleted, or the scene would draw
		// freed memory.
		for(DebugGeometrySceneNode* node : m_nodes) node->detach(it->second);
		delete it->second;
		m_lines.erase(it);
	}
	m_additions.clear();
	m_removals.clear();
	for(auto& entry : m_lines) {
		DebugLines* lines = entry.first;
		const int mode = lines->getMode();
		// Modes 1 and 3 upload at each update, so a mode 1 object with nothing added goes blank.
		// Mode 2 waits for new vertices and until then keeps showing the last ones. Other modes
		// upload only when their own update or clear is called.
		if(mode == 1 || mode == 3 || (mode == 2 && !lines->getVertices().empty())) lines->update();
	}
}

// ---- Lines --------------------------------------------------------------------------------------

DebugLines::DebugLines(int mode, bool, float lineWidth) : m_mode(mode), m_drawable(new DebugGeometryDrawable(lineWidth)) {
	init(DebugGeometryManager::getInstance());
}

DebugLines::DebugLines(DebugGeometryManager* manager, int mode, bool, float lineWidth)
	: m_mode(mode), m_drawable(new DebugGeometryDrawable(lineWidth)) {
	init(manager);
}

void DebugLines::init(DebugGeometryManager* manager) {
	m_manager = manager;
	m_reportedFull = false;
	if(manager) manager->add(this);
	else printf("Debug Error: DebugGeometryManager does not exist\n");
}

DebugLines::~DebugLines() {
	// A registered drawable belongs to the manager, which deletes it at its next update
	if(m_manager && m_manager->isRegistered(this)) m_drawable = nullptr;
	if(m_manager) m_manager->remove(this);
	delete m_drawable;
}

void DebugLines::update() {
	if(m_drawable) {
		m_drawable->setBounds(m_bounds);
		VertexBuffer& buffer = m_drawable->m_buffer;
		if(!m_vertices.empty()) {
			buffer.copyData(m_vertices.data(), m_vertices.size(), sizeof(Vertex));
			if(!buffer.isCreated()) {
				buffer.create();
				buffer.format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
				buffer.format.add(VertexAttribute::COLOUR, VertexAttribute::UBYTE4N);
				m_drawable->bindVertexBuffer(&buffer);
				glBindVertexArray(0);
			}
			m_drawable->m_vertexCount = (int)m_vertices.size();
		}
		else if(m_drawable->m_vertexCount) {
			buffer.setData(nullptr, 0, sizeof(Vertex), false);
			m_drawable->m_vertexCount = 0;
		}
	}
	// Mode 3 keeps its vertices, so lines pile up over updates until clear; in the others each
	// upload starts a fresh set.
	if(m_mode != 3) {
		m_vertices.clear();
		m_bounds.reset();
	}
}

void DebugLines::clear() {
	m_bounds.reset();
	m_vertices.clear();
	// Uploading the empty list at once blanks the drawing without waiting for the manager, which
	// passes over an empty mode 2 object.
	update();
}

void DebugLines::push(const vec3& a, const vec3& b, unsigned colour) {
	// Room is checked for both ends, so no line is stored by half. The message comes once per
	// object, not once per dropped line.
	if(m_vertices.size() + 2 > MAX_VERTICES) {
		if(!m_reportedFull) printf("Debug Error: DebugLines full, further lines dropped\n");
		m_reportedFull = true;
		return;
	}
	Vertex v;
	// Colours are 0xRRGGBB with the top byte ignored and alpha fixed at 255: 0xff8000 is stored as
	// 255, 128, 0, 255.
	v.colour[0] = (uint8_t)(colour >> 16);
	v.colour[1] = (uint8_t)(colour >> 8);
	v.colour[2] = (uint8_t)colour;
	v.colour[3] = 255;
	v.position = a;
	m_vertices.push_back(v);
	v.position = b;
	m_vertices.push_back(v);
}

void DebugLines::addLine(const vec3& a, const vec3& b, unsigned colour) { push(a, b, colour); }

void DebugLines::addVector(const vec3& origin, const vec3& vector, unsigned colour) { push(origin, origin + vector, colour); }

void DebugLines::addLines(int count, const vec3* points, unsigned colour) {
	for(int i = 0; i + 1 < count; i += 2) push(points[i], points[i + 1], colour);
}

void DebugLines::addLineStrip(int count, const vec3* points, unsigned colour) {
	for(int i = 1; i < count; ++i) push(points[i - 1], points[i], colour);
}

void DebugLines::addCross(const vec3& p, float size, unsigned colour) {
	push(p - vec3(size, 0, 0), p + vec3(size, 0, 0), colour);
	push(p - vec3(0, size, 0), p + vec3(0, size, 0), colour);
	push(p - vec3(0, 0, size), p + vec3(0, 0, size), colour);
}

void DebugLines::addAxes(const vec3& p, const Quaternion& q, unsigned colour) {
	const vec3 axes[3] = { q * vec3(1, 0, 0), q * vec3(0, 1, 0), q * vec3(0, 0, 1) };
	for(const vec3& axis : axes) push(p - axis, p + axis, colour);
}

void DebugLines::addTransform(const Matrix& m, float size) {
	const vec3 origin = m.getTranslation();
	// The far ends pass through the whole matrix, so any scale in it shows in the lengths. Red,
	// green and blue stand for x, y and z.
	push(origin, m * vec3(size, 0, 0), 0xff0000);
	push(origin, m * vec3(0, size, 0), 0x00ff00);
	push(origin, m * vec3(0, 0, size), 0x0000ff);
}

void DebugLines::addCircle(const vec3& centre, const vec3& normal, float radius, int segments, unsigned colour) {
	const vec3 k(1, 1, 4);
	// u and v span the plane at right angles to the normal, which need not be of unit length as
	// both are normalised afterwards. It must not be zero or parallel to k: the cross products
	// would be zero and give no direction.
	vec3 u = normal.cross(k), v = normal.cross(normal.cross(k));
	u.normalise();
	v.normalise();
	vec3 previous = centre + v * radius;
	const float step = (float)(2 * M_PI) / segments;
	// With 4 segments the step is 90 degrees and the points run from v to u, -v, -u and back to v.
	// Zero segments draw nothing.
	for(int i = 1; i <= segments; ++i) {
		const float angle = i * step;
		const vec3 point = centre + (u * sinf(angle) + v * cosf(angle)) * radius;
		push(previous, point, colour);
		previous = point;
	}
}

void DebugLines::addArrow(const vec3& from, const vec3& to, unsigned colour) {
	const vec3 d = to - from;
	const vec3 p = d.cross(vec3(1, 1, 4));
	const vec3 q = d.cross(p);
	const vec3 h = to * 0.8f + from * 0.19999999f;
	push(from, to, colour);
	static const float signs[4][2] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
	for(const auto& s : signs) push(to, h + p * s[0] + q * s[1], colour);
}

void DebugLines::addBoxCorners(const vec3* c, unsigned colour) {
	// Expects the corner order of boxCorners. Each edge joins two corners whose numbers differ in
	// one bit, so along one axis: first the loop at min z, then the one at max z, then the four
	// edges between them.
	static const int edges[12][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 }, { 4, 5 }, { 5, 7 },
	                                  { 7, 6 }, { 6, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
	for(const auto& e : edges) push(c[e[0]], c[e[1]], colour);
}

namespace {
void boxCorners(const vec3& min, const vec3& max, vec3* out) {
	// Bits 0, 1 and 2 of the index pick max over min for x, y and z: corner 5, binary 101, is
	// max.x, min.y, max.z.
	for(int i = 0; i < 8; ++i) out[i] = vec3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
}
}

void DebugLines::addBox(const vec3& halfSize, const vec3& centre, unsigned colour) {
	vec3 c[8];
	boxCorners(centre - halfSize, centre + halfSize, c);
	addBoxCorners(c, colour);
}

void DebugLines::addBox(const vec3& halfSize, const vec3& centre, const Quaternion& q, unsigned colour) {
	vec3 c[8];
	boxCorners(-halfSize, halfSize, c);
	// Turned first and moved afterwards, so the box turns about its own centre.
	for(vec3& p : c) p = q * p + centre;
	addBoxCorners(c, colour);
}

void DebugLines::addBox(const vec3& halfSize, const Matrix& m, unsigned colour) {
	vec3 c[8];
	boxCorners(-halfSize, halfSize, c);
	for(vec3& p : c) p = m * p;
	addBoxCorners(c, colour);
}

void DebugLines::addBox(const BoundingBox& box, unsigned colour) {
	vec3 c[8];
	boxCorners(box.min, box.max, c);
	addBoxCorners(c, colour);
}

void DebugLines::addBox(const BoundingBox& box, const Matrix& m, unsigned colour) {
	vec3 c[8];
	boxCorners(box.min, box.max, c);
	for(vec3& p : c) p = m * p;
	addBoxCorners(c, colour);
}

void DebugLines::addBox(const BoundingBox& box, const vec3& position, const Quaternion& q, unsigned colour) {
	vec3 c[8];
	boxCorners(box.min, box.max, c);
	// The turn is about the origin of the box's own coordinates, which is its middle only if min
	// and max are opposite.
	for(vec3& p : c) p = q * p + position;
	addBoxCorners(c, colour);
}
