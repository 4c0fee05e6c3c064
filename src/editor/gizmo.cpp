/*
 * Draws a move, rotate or scale handle over the scene, finds the part of it under the mouse and
 * turns mouse movement into a new position or orientation. Drawing sizes the handle for the
 * camera, and hit tests and drags rely on that size. A press stores the handle and the place on it
 * that was grabbed; later moves are measured against that grab parameter. Rays, handle axes and
 * ring frames are in world space, while position and orientation are in the parent's, so drags
 * convert their result back.
 */
#include "editor/gizmo.h"
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <base/hardwarebuffer.h>
#include <base/material.h>
#include <base/math.h>
#include <base/opengl.h>
#include <base/renderstate.h>
#include <base/shader.h>
#include <cmath>
#include <cstdio>

using namespace base;

namespace {

// Threshold from which hit tests accept any distance
const float UNBOUNDED = 1e8f;
// Squared pixel radius of the handles for the mouse
const float PICK_THRESHOLD = 36;
// Free rotation packs the press position into one float
const float PACK_WIDTH = 5000;

enum Geometry { ARROW, BOX, RING, GEOMETRY_COUNT };
const int RING_POINTS = 43;
// The three extra vertices are an arrow head after the closed circle: drawing RING_VERTICES shows
// it, drawing RING_POINTS leaves a plain circle.
const int RING_VERTICES = RING_POINTS + 3;

// Line strips of x, y pairs along Y with length 1, so the matrix scale becomes the length of the
// handle.
float arrowVertices[] = { 0, 0, 0, 0.9f, 0.05f, 0.9f, 0, 1, -0.05f, 0.9f, 0, 0.9f };
float boxVertices[] = { 0, 0, 0, 0.9f, 0.05f, 0.9f, 0.05f, 1, -0.05f, 1, -0.05f, 0.9f, 0, 0.9f };

const char* vertexSource = "#version 130\nin vec4 vertex;\nuniform mat4 transform;\nvoid main() { gl_Position=transform * vertex; }\n";
const char* fragmentSource = "#version 130\nuniform vec4 colour;\nout vec4 fragment;\nvoid main() { fragment = colour; }\n";

/// Handle geometry and material of every gizmo
struct SharedHandles {
	float ring[RING_VERTICES * 2];
	VertexBuffer* buffers[GEOMETRY_COUNT] = {};
	unsigned arrays[GEOMETRY_COUNT] = {};
	Material* material = nullptr;
	Shader* shader = nullptr;
	ShaderPart* parts[2] = {};
	bool materialBuilt = false;

	SharedHandles() {
		const float step = 2 * PI / 42;
		for(int i = 0; i < RING_POINTS; ++i) {
			ring[i * 2] = sinf(i * step);
			ring[i * 2 + 1] = cosf(i * step);
		}
		// Rounding would leave sinf of a full turn slightly off zero; exact values close the
		// circle and meet the head's tip.
		ring[0] = ring[(RING_POINTS - 1) * 2] = 0;
		ring[1] = ring[(RING_POINTS - 1) * 2 + 1] = 1;
		const float head[] = { 0.06f, 0.9f, -0.06f, 0.9f, 0, 1 };
		for(int i = 0; i < 6; ++i) ring[RING_POINTS * 2 + i] = head[i];
		float* data[GEOMETRY_COUNT] = { arrowVertices, boxVertices, ring };
		const size_t counts[GEOMETRY_COUNT] = { 6, 7, RING_VERTICES };
		for(int g = 0; g < GEOMETRY_COUNT; ++g) {
			buffers[g] = new VertexBuffer(HardwareBuffer::STATIC_DRAW);
			buffers[g]->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT2);
			buffers[g]->setData(data[g], counts[g], 2 * sizeof(float), false);
		}
	}

	// Needs the GL context that made the arrays. Geometry that was never bound has array 0 and is
	// skipped; material, shader and parts may still be null.
	~SharedHandles() {
		for(int g = 0; g < GEOMETRY_COUNT; ++g) {
			if(arrays[g]) glDeleteVertexArrays(1, &arrays[g]);
			buffers[g]->destroyBuffer();
			delete buffers[g];
		}
		delete material;
		delete shader;
		delete parts[0];
		delete parts[1];
	}

	/// Vertex arrays are made on first use, when a context is sure to exist
	void bind(int geometry) {
		// The vertex array records the attribute setup, so later calls only bind it. Both branches
		// leave it bound for drawing.
		if(!arrays[geometry]) {
			glGenVertexArrays(1, &arrays[geometry]);
			glBindVertexArray(arrays[geometry]);
			VertexBuffer* buffer = buffers[geometry];
			buffer->create();
			const char* base = (const char*)buffer->bind();
			const int location = VertexAttribute::getLocation(VertexAttribute::VERTEX);
			glEnableVertexAttribArray(location);
			glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, (int)buffer->getStride(), base);
		}
		else glBindVertexArray(arrays[geometry]);
	}

	void buildMaterial() {
		// Set before the work so that a build whose shader fails is not repeated at each draw;
		// draw checks isCompiled instead.
		materialBuilt = true;
		parts[0] = new ShaderPart(ShaderPart::VERTEX, vertexSource);
		parts[1] = new ShaderPart(ShaderPart::FRAGMENT, fragmentSource);
		shader = new Shader;
		shader->attach(parts[0]);
		shader->attach(parts[1]);
		shader->bindAttribute("vertex", VertexAttribute::getLocation(VertexAttribute::VERTEX));
		material = new Material;
		Pass* pass = material->addPass("default");
		pass->blend.set(BlendState::ALPHA);
		pass->state.depthFunction = DrawState::DEPTH_ALWAYS;
		pass->setShader(shader);
		pass->getVariables().setAuto("transform", AUTO_MODELVIEWPROJECTION_MATRIX);
		pass->getVariables().setVec4("colour", 1, 1, 1, 1);
		pass->compile();
	}
};

SharedHandles* shared = nullptr;

SharedHandles& sharedHandles() {
	if(!shared) shared = new SharedHandles;
	return *shared;
}

vec3 unitAxis(int i) { return vec3(i == 0 ? 1.f : 0.f, i == 1 ? 1.f : 0.f, i == 2 ? 1.f : 0.f); }

/// Unit length; the zero quaternion (or one of not-a-number) reads as no rotation
Quaternion unit(const Quaternion& q) {
	float length = sqrtf(q.lengthSquared());
	if(!(length > 0) || !std::isfinite(length)) return Quaternion();
	return Quaternion(q.w / length, q.x / length, q.y / length, q.z / length);
}

/// Rotation part of a matrix that may carry scale
Quaternion rotationOf(const Matrix& m) {
	vec3 x = vec3(m[0], m[1], m[2]).normalise();
	vec3 y = vec3(m[4], m[5], m[6]).normalise();
	vec3 z = vec3(m[8], m[9], m[10]).normalise();
	return unit(Quaternion(Matrix(x, y, z, vec3())));
}

/// The camera's orientation in the world
Quaternion cameraOrientation(const Camera& camera) { return rotationOf(camera.getViewMatrix()).conjugate(); }

}

namespace editor {

MouseRay::MouseRay(const Camera& camera, const vec2& mouse, const Point& viewport)
	: origin(camera.getPosition()), mouse(mouse), camera(&camera), viewport(viewport) {
	direction = (camera.unproject(vec3(mouse.x, mouse.y, 1), viewport) - origin).normalise();
}

void axisColour(Colour& colour, int axis, bool highlighted) {
	float base = highlighted ? 0.4f : 0;
	float strong = highlighted ? 1.0f : 0.7f;
	colour.r = axis == 0 ? strong : base;
	colour.g = axis == 1 ? strong : base;
	colour.b = axis == 2 ? strong : base;
}

void gimbalRings(const Quaternion& relative, Quaternion rings[3]) {
	vec3 z = relative.zAxis();
	vec3 y = relative.yAxis();
	// An identity orientation has z = (0, 0, 1), which gives yaw atan2(1, 0) - PI / 2 = 0 and
	// pitch -PI / 2.
	float yaw = atan2f(z.z, z.x) - PI / 2;
	float pitch = -atan2f(z.y, sqrtf(z.x * z.x + z.z * z.z)) - PI / 2;
	// With y pointing down the orientation is tipped past the pole: yaw turns by half a turn and
	// pitch changes sign.
	if(y.y < 0) {
		yaw -= PI;
		pitch = 2 * PI - pitch;
	}
	const vec3 zAxis(0, 0, 1);
	rings[0] = Quaternion(0.707107f, 0.707107f, 0, 0) * Quaternion(zAxis, yaw);
	// The four halves are a third of a turn about (1, 1, 1), which cycles the axes. Building on
	// rings[0] makes this ring follow the yaw.
	rings[1] = rings[0] * Quaternion(0.5f, 0.5f, 0.5f, 0.5f) * Quaternion(zAxis, pitch);
	rings[2] = relative;
}

// Full opacity holds until the cosine passes 1 - 1 / 80 = 0.9875, about 9 degrees from the line of
// sight.
float handleAlpha(const vec3& axis, const vec3& view) {
	// Fades out only when the handle points almost straight at the viewer
	return fminf(1, 80 * (1 - fabsf(axis.dot(view))));
}

bool hitSegment(const vec2& mouse, const vec3& p0, const vec3& p1, float threshold, float& depth, float& t) {
	vec2 start(p0.x, p0.y);
	vec2 v = vec2(p1.x, p1.y) - start;
	float lengthSquared = v.dot(v);
	// A segment seen end-on is its first point
	t = lengthSquared > 0 ? (mouse - start).dot(v) / lengthSquared : 0;
	depth = p0.z;
	if(threshold >= UNBOUNDED) return true;
	// Past either end the distance is measured to that end point. The threshold is squared: with
	// 36, a mouse 4 pixels off gives 16 and hits, 7 pixels gives 49 and misses.
	t = clamp(t, 0, 1);
	if(mouse.distanceSquared(start + v * t) > threshold) return false;
	depth = p0.z + (p1.z - p0.z) * t;
	return true;
}

bool hitRing(const MouseRay& ray, const vec3& centre, const Quaternion& ring, float radius, float threshold,
             float& distance, float& angle) {
	vec3 n = ring.zAxis();
	float b = n.dot(ray.direction);
	bool bounded = threshold < UNBOUNDED;
	float s = b != 0 ? (n.dot(centre) - n.dot(ray.origin)) / b : 0;
	bool crosses = b != 0 && std::isfinite(s) && s >= 0;
	if(bounded && !crosses) return false;
	vec3 p;
	if(crosses) p = ray.origin + ray.direction * s;
	else {
		// A far point of the ray moved into the ring's plane
		p = ray.origin + ray.direction * 100000;
		// Removing the part along the normal drops the point onto the plane, so a drag still gets
		// an angle when the ring is seen edge-on.
		p = p - n * n.dot(p - centre);
		if(!std::isfinite(s)) s = 0;
	}
	vec3 d = p - centre;
	// Through the very centre no ring point is nearer than another
	if(d.normaliseLength() == 0) return false;
	p = centre + d * radius;
	if(bounded) {
		if(!ray.camera) return false;
		vec3 w = ray.camera->project(p, ray.viewport);
		if(ray.mouse.distanceSquared(vec2(w.x, w.y)) > threshold) return false;
	}
	distance = s;
	vec3 x = ring.xAxis();
	// Rounding can push the dot product past 1, where acosf has no result, hence the clamp. acosf
	// covers only 0 to PI, so the side of the X axis gives the sign: the ring's Y axis is at PI /
	// 2, its opposite at -PI / 2.
	angle = acosf(clamp(d.dot(x), -1, 1));
	if(d.dot(x.cross(n)) > 0) angle = -angle;
	return true;
}

bool closestLineParameter(const vec3& origin, const vec3& direction, const vec3& a, const vec3& b, float& t) {
	vec3 p = b - a;
	vec3 w = a - origin;
	float dp = direction.dot(p);
	float pp = p.dot(p);
	// With a unit ray direction this is |p|² times the squared sine of the angle between the
	// lines. Comparing it with pp makes the limit independent of length, and a zero-length segment
	// fails too.
	float denominator = pp - dp * dp;
	if(!(denominator > 1e-6f * pp)) return false;
	float result = (dp * direction.dot(w) - p.dot(w)) / denominator;
	if(!std::isfinite(result)) return false;
	t = result;
	return true;
}

// ---- Gizmo ------------------------------------------------------------------------------------

Gizmo::Gizmo()
	: m_scale(1, 1, 1), m_localSpace(false), m_mode(MOVE), m_activeHandle(NONE), m_handleParam(0), m_dragging(false),
	  m_handleSize(0.2f), m_screenScale(1) {
	sharedHandles();
}

Gizmo::~Gizmo() {}

void Gizmo::releaseShared() {
	delete shared;
	shared = nullptr;
}

void Gizmo::setSpace(const Quaternion& q) {
	m_spaceOrientation = unit(q);
	m_localSpace = false;
}

void Gizmo::setSpaceFromMatrix(const Matrix& m) {
	m_spaceOrientation = rotationOf(m);
	m_localSpace = false;
}

void Gizmo::setLocalSpace() {
	// A snapshot: the move and scale axes keep this orientation until it is set again, while
	// getRingFrame uses the orientation it is passed.
	m_spaceOrientation = unit(rotationOf(m_parentTransform) * unit(m_orientation));
	m_localSpace = true;
}

// In both cases frame * relative is the world orientation of q. In local space the rings are fixed
// to the node, so relative is identity.
void Gizmo::getRingFrame(const Quaternion& q, Quaternion& frame, Quaternion& relative) const {
	Quaternion world = unit(rotationOf(m_parentTransform) * unit(q));
	if(m_localSpace) {
		frame = world;
		relative = Quaternion();
	}
	else {
		frame = m_spaceOrientation;
		relative = unit(m_spaceOrientation.conjugate() * world);
	}
}

// At a depth of 10 units the handles are 2 units long with the size of 0.2. Hit tests and drags
// use the latest value.
void Gizmo::updateScreenScale(const Camera& camera) {
	// The camera's direction axis points backwards: depth grows along its negation
	m_screenScale = (getWorldCentre() - camera.getPosition()).dot(-camera.getDirection()) * m_handleSize;
}

int Gizmo::hitTest(const MouseRay& ray, float threshold, float& param) const {
	int handle = NONE;
	param = 0;
	// The nearest hit wins, and on a tie the one tested first. Rings give the distance along the
	// ray and an angle, axes the projected depth and a fraction of the handle's length.
	float best = UNBOUNDED;
	if(!ray.camera) return handle;
	const vec3 centre = getWorldCentre();
	const float u = m_screenScale;
	float distance, value;
	if(m_mode == ROTATE) {
		Quaternion frame, relative, rings[3];
		getRingFrame(m_orientation, frame, relative);
		gimbalRings(relative, rings);
		for(int i = 0; i < 3; ++i) {
			// Radii of 1, 0.95 and 0.9 keep the rings apart; draw uses the same factors, so
			// picking matches the picture.
			if(hitRing(ray, centre, frame * rings[i], (1 - 0.05f * i) * u, threshold, distance, value) && distance < best) {
				best = distance;
				handle = i + 1;
				param = value;
			}
		}
		Quaternion view = cameraOrientation(*ray.camera);
		if(hitRing(ray, centre, view, u, threshold, distance, value) && distance < best) {
			best = distance;
			handle = VIEW_RING;
			param = value;
		}
		if(hitRing(ray, centre, view, 0.1f * u, threshold, distance, value) && distance < best) {
			handle = FREE_ROTATE;
			param = value;
		}
	}
	else {
		vec3 p0 = ray.camera->project(centre, ray.viewport);
		for(int i = 0; i < 3; ++i) {
			vec3 a = m_spaceOrientation * unitAxis(i);
			vec3 p1 = ray.camera->project(centre + a * u, ray.viewport);
			if(hitSegment(ray.mouse, p0, p1, threshold, distance, value) && distance < best) {
				best = distance;
				handle = i + 1;
				param = value;
			}
		}
	}
	return handle;
}

bool Gizmo::beginDrag(const MouseRay& ray) {
	m_activeHandle = hitTest(ray, PICK_THRESHOLD, m_handleParam);
	m_dragging = m_activeHandle > NONE;
	if(m_dragging && m_mode == ROTATE) {
		// Each drag step turns this copy, so rounding does not build up between mouse events.
		m_startOrientation = m_orientation;
		// At (320, 200) this stores 1000320, which dragRotate splits back into 320 and 200. That
		// needs whole, non-negative pixel coordinates with x below 5000.
		if(m_activeHandle == FREE_ROTATE) m_handleParam = ray.mouse.x + PACK_WIDTH * ray.mouse.y;
	}
	return m_dragging;
}

bool Gizmo::drag(const MouseRay& ray) {
	if(!m_dragging) {
		int previous = m_activeHandle;
		m_activeHandle = hitTest(ray, PICK_THRESHOLD, m_handleParam);
		return m_activeHandle != previous;
	}
	if(m_mode == MOVE) return dragMove(ray);
	if(m_mode == ROTATE) return dragRotate(ray);
	return false;
}

bool Gizmo::dragMove(const MouseRay& ray) {
	if(m_activeHandle < AXIS_X || m_activeHandle > AXIS_Z) return false;
	const vec3 a = m_spaceOrientation * unitAxis(m_activeHandle - 1);
	const vec3 centre = getWorldCentre();
	float t;
	// Along the line of sight no point of the axis is nearest the ray
	if(!closestLineParameter(ray.origin, ray.direction, centre, centre + a, t)) return false;
	// The axis has length 1, so t is in world units, while the grab parameter is a fraction of the
	// handle. Grabbed at 0.5 with scale 2, the mouse is 1 unit out; a ray nearest to 1.5 moves the
	// node by 0.5, and from the new centre the same ray gives 1 again.
	float delta = t - m_handleParam * m_screenScale;
	// The axis in the parent's frame; the full inverse undoes a scaled parent too
	Matrix inverse;
	vec3 local;
	// Subtracting the transformed origin removes the translation and leaves a direction. Under a
	// parent scaled by 2, one world unit becomes 0.5 locally.
	if(invertMatrix(m_parentTransform, inverse)) local = inverse * a - inverse * vec3();
	else local = m_parentTransform.inverseRotate(a);
	m_position += local * delta;
	return true;
}

bool Gizmo::dragRotate(const MouseRay& ray) {
	if(!ray.camera) return false;
	const Camera& camera = *ray.camera;
	Quaternion frame, relative;
	// The rings come from the orientation at the press, so the dragged ring does not shift under
	// the mouse.
	getRingFrame(m_startOrientation, frame, relative);
	const Quaternion parent = rotationOf(m_parentTransform).conjugate();
	const vec3 centre = getWorldCentre();
	Quaternion rotation;
	float distance, angle;
	if(m_activeHandle >= AXIS_X && m_activeHandle <= AXIS_Z) {
		Quaternion rings[3];
		gimbalRings(relative, rings);
		Quaternion ring = frame * rings[m_activeHandle - 1];
		// Unbounded, so the mouse may leave the ring and still steer it. Grabbed at 0.2 and now at
		// 0.7, it turns by 0.5 radians.
		if(!hitRing(ray, centre, ring, m_screenScale, UNBOUNDED, distance, angle)) return false;
		rotation = Quaternion((parent * ring).zAxis(), angle - m_handleParam);
	}
	else if(m_activeHandle == VIEW_RING) {
		Quaternion view = cameraOrientation(camera);
		if(!hitRing(ray, centre, view, m_screenScale, UNBOUNDED, distance, angle)) return false;
		rotation = Quaternion((parent * view).zAxis(), angle - m_handleParam);
	}
	else if(m_activeHandle == FREE_ROTATE) {
		float x0 = fmodf(m_handleParam, PACK_WIDTH);
		float y0 = floorf(m_handleParam / PACK_WIDTH);
		// 100 pixels of mouse travel turn the node by 1 radian.
		Quaternion pitch(parent * camera.getRight(), -0.01f * (ray.mouse.y - y0));
		Quaternion yaw(parent * camera.getUp(), 0.01f * (ray.mouse.x - x0));
		rotation = yaw * pitch;
	}
	else return false;
	m_orientation = rotation * m_startOrientation;
	return true;
}

void Gizmo::draw(RenderState& state) {
	SharedHandles& handles = sharedHandles();
	if(!handles.materialBuilt) handles.buildMaterial();
	Material* material = m_material ? m_material : handles.material;
	Pass* pass = material ? material->getPass(0) : nullptr;
	if(!pass || !pass->getShader() || !pass->getShader()->isCompiled()) {
		printf("Gizmo material error\n");
		return;
	}
	const Camera* camera = state.getCamera();
	if(!camera) return;
	state.bindMaterial(material);
	Pass* bound = state.getCurrentPass();
	if(!bound) return;
	AutoVariableSource* source = state.getAutoVariables();
	// The strips share one pass, so colour and model matrix must reach the shader again before
	// each draw call.
	auto drawStrip = [&](const Matrix& matrix, const Colour& colour, int count) {
		bound->getVariables().setVec4("colour", colour.r, colour.g, colour.b, colour.a);
		source->setModelMatrix(matrix);
		bound->updateVariables(source, false);
		glDrawArrays(GL_LINE_STRIP, 0, count);
	};
	glLineWidth(1.5f);
	const vec3 centre = getWorldCentre();
	updateScreenScale(*camera);
	Colour colour(0, 0, 0, 1);
	if(m_mode == ROTATE) {
		Quaternion frame, relative, rings[3];
		getRingFrame(m_orientation, frame, relative);
		gimbalRings(relative, rings);
		handles.bind(RING);
		for(int i = 0; i < 3; ++i) {
			axisColour(colour, i, m_activeHandle == i + 1);
			Matrix matrix;
			(frame * rings[i]).toMatrix(matrix);
			matrix.scale((1 - 0.05f * i) * m_screenScale);
			matrix.setTranslation(centre);
			drawStrip(matrix, colour, RING_VERTICES);
		}
		// View rings face the camera: its backward axis is their normal
		const vec3 direction = camera->getDirection();
		vec3 up(0, 1, 0);
		// Within about 37 degrees of vertical the cross product with Y would get short, so X
		// replaces it.
		if(fabsf(up.dot(direction)) > 0.8f) up = vec3(1, 0, 0);
		vec3 right = up.cross(direction).normalise();
		up = direction.cross(right);
		Matrix matrix(right, up, direction, centre);
		matrix.scale(m_screenScale);
		drawStrip(matrix, Colour::white, RING_POINTS);
		// Multiplies the scale already there, giving the 0.1 radius that hitTest uses for free
		// rotation.
		matrix.scale(0.1f);
		drawStrip(matrix, Colour::white, RING_POINTS);
	}
	else {
		const vec3 view = (centre - camera->getPosition()).normalise();
		const int geometry = m_mode == MOVE ? ARROW : BOX;
		handles.bind(geometry);
		const int count = (int)handles.buffers[geometry]->getVertexCount();
		for(int i = 0; i < 3; ++i) {
			vec3 a = m_spaceOrientation * unitAxis(i);
			colour.a = handleAlpha(a, view);
			axisColour(colour, i, m_activeHandle == i + 1);
			Matrix matrix;
			basisFromYAxis(a, view, matrix);
			matrix.setTranslation(centre);
			matrix.scale(m_screenScale);
			drawStrip(matrix, colour, count);
		}
	}
	glLineWidth(1);
	glBindVertexArray(0);
}

}
