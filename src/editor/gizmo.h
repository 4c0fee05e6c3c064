#pragma once

#include <base/colour.h>
#include <base/drawable.h>
#include <base/matrix.h>
#include <base/point.h>
#include <base/quaternion.h>
#include <base/vec.h>

namespace base { class Camera; }

namespace editor {

/// Picking ray through the mouse, with what the hit tests need to project points back into the window.
struct MouseRay {
	vec3 origin;
	vec3 direction;
	vec2 mouse;                   // window pixels, y up
	const base::Camera* camera;
	Point viewport;               // window width and height

	MouseRay(const base::Camera& camera, const vec2& mouse, const Point& viewport);
};

/// Handle colour of an axis (0 red, 1 green, 2 blue); alpha is left as it is.
void axisColour(Colour& colour, int axis, bool highlighted);
/// Opacity of a move or scale handle along axis seen along the unit view direction: 0 pointing at the viewer.
float handleAlpha(const vec3& axis, const vec3& view);
/// Orientations of the three rotation rings of a relative orientation, as a gimbal of yaw, pitch and roll.
void gimbalRings(const Quaternion& relative, Quaternion rings[3]);
/// Mouse against a projected segment (x, y window pixels, z depth). A threshold of 1e8 or more accepts
/// any distance and leaves t unclamped. Gives the depth at the nearest point and t along p0..p1.
bool hitSegment(const vec2& mouse, const vec3& p0, const vec3& p1, float threshold, float& depth, float& t);
/// Mouse ray against a ring in the XY plane of its orientation. Bounded (threshold below 1e8): the
/// projected ring point must lie within sqrt(threshold) pixels of the mouse. Unbounded hits unless the
/// ray passes through the centre itself.
/// Gives the distance along the ray and the angle of the ring point from the ring's X axis.
bool hitRing(const MouseRay& ray, const vec3& centre, const Quaternion& ring, float radius, float threshold,
             float& distance, float& angle);
/// Position along the line a..b (in units of |b - a|) of its point nearest the ray; false when the
/// line is parallel to the ray or has no length, as no single point is nearest then.
bool closestLineParameter(const vec3& origin, const vec3& direction, const vec3& a, const vec3& b, float& t);

/// Three-axis move, rotate and scale handle drawn over the scene on the selected node.
class Gizmo : public base::Drawable {
	public:
	enum Mode { MOVE = 0, ROTATE = 1, SCALE = 2 };
	/// activeHandle values
	enum Handle { NONE = 0, AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 3, VIEW_RING = 4, FREE_ROTATE = 5 };

	Gizmo();
	~Gizmo() override;

	void draw(base::RenderState& state) override;

	void setMode(int mode) { m_mode = mode; }
	int getMode() const { return m_mode; }
	void setParentTransform(const Matrix& m) { m_parentTransform = m; }
	const Matrix& getParentTransform() const { return m_parentTransform; }
	void setPosition(const vec3& p) { m_position = p; }
	void setOrientation(const Quaternion& q) { m_orientation = q; }
	void setScale(const vec3& s) { m_scale = s; }
	const vec3& getPosition() const { return m_position; }
	const Quaternion& getOrientation() const { return m_orientation; }
	const vec3& getScale() const { return m_scale; }

	/// Handle axes along the given orientation (identity for global space)
	void setSpace(const Quaternion& q);
	/// Handle axes along the rotation of a matrix (the parent's world matrix for parent space)
	void setSpaceFromMatrix(const Matrix& m);
	/// Handle axes along the node's own world orientation
	void setLocalSpace();
	const Quaternion& getSpaceOrientation() const { return m_spaceOrientation; }

	/// Handle under the ray (0 for none); the grab parameter goes to param
	int hitTest(const MouseRay& ray, float threshold, float& param) const;
	/// Press: grabs the handle under the mouse; returns whether a drag started
	bool beginDrag(const MouseRay& ray);
	/// Mouse moved: hover when idle, else edits the transform; true when something changed
	bool drag(const MouseRay& ray);
	void endDrag() { m_dragging = false; }
	bool isDragging() const { return m_dragging; }
	int getActiveHandle() const { return m_activeHandle; }
	float getHandleParam() const { return m_handleParam; }

	/// parentTransform × position
	vec3 getWorldCentre() const { return m_parentTransform * m_position; }
	/// Sizes the handles for a camera so they keep their size on screen; every draw does this
	void updateScreenScale(const base::Camera& camera);
	float getScreenScale() const { return m_screenScale; }

	/// Frees the handle geometry and material that every gizmo shares, while their GL context still
	/// exists; the next gizmo builds them again.
	static void releaseShared();

	private:
	/// Frame orientation of the rings and their orientation relative to it, for a node orientation q
	void getRingFrame(const Quaternion& q, Quaternion& frame, Quaternion& relative) const;
	bool dragMove(const MouseRay& ray);
	bool dragRotate(const MouseRay& ray);

	Quaternion m_orientation;
	vec3 m_position;
	vec3 m_scale;
	Matrix m_parentTransform;
	Quaternion m_spaceOrientation;
	bool m_localSpace;
	int m_mode;
	int m_activeHandle;
	float m_handleParam;
	bool m_dragging;
	float m_handleSize;
	float m_screenScale;
	Quaternion m_startOrientation;
};

}
