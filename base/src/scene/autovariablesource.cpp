/*
 * Supplies shader variables that follow from the camera, model, time and skin. The setters store
 * the inputs and clear bits in m_valid; getValue hands out pointers to the values and has derived
 * compute a combined or inverse matrix when it is first asked for. A new input must clear the bit
 * of each matrix built from it, or getValue returns an outdated one.
 */
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <base/opengl.h>
#include <cstring>

namespace base {

// The order must match the AUTO_ constants, as these index the table.
static const char* autoVariableNames[AUTO_VARIABLE_COUNT] = {
	"time", "frame_time", "model_matrix", "view_matrix", "projection_matrix", "modelview_matrix",
	"viewprojection_matrix", "modelviewprojection_matrix", "inverse_model_matrix", "inverse_view_matrix",
	"inverse_projection_matrix", "inverse_modelview_matrix", "inverse_viewprojection_matrix",
	"inverse_modelviewprojection_matrix", "viewport_size", "far_clip", "near_clip", "camera_position",
	"camera_direction", "skin_matrices", "custom",
};

static const float zeroVector[4] = { 0, 0, 0, 0 };

const char* getAutoVariableName(int index) {
	return index >= 0 && index < AUTO_VARIABLE_COUNT ? autoVariableNames[index] : nullptr;
}

AutoVariableSource::AutoVariableSource()
	: m_valid(0), m_skinCount(0), m_skinBuffer(nullptr), m_skinCapacity(0), m_skin(nullptr), m_near(0), m_far(0),
	  m_time(0), m_frameTime(1.f / 60), m_custom(zeroVector) {
	memset(m_viewport, 0, sizeof(m_viewport));
	memset(m_cameraPosition, 0, sizeof(m_cameraPosition));
	memset(m_cameraDirection, 0, sizeof(m_cameraDirection));
}

// m_skin is not deleted, since it may point to the caller's matrices.
AutoVariableSource::~AutoVariableSource() { delete[] m_skinBuffer; }

// Exact for rotations and translations; a scale is transposed, not inverted
static Matrix rigidInverse(const Matrix& m) {
	Matrix r;
	for(int c = 0; c < 3; ++c)
		for(int row = 0; row < 3; ++row) r[c * 4 + row] = m[row * 4 + c];
	// Turns the negated translation by the transposed rotation: without rotation, a shift of 5
	// along x becomes -5.
	for(int row = 0; row < 3; ++row) r[12 + row] = -(r[row] * m[12] + r[4 + row] * m[13] + r[8 + row] * m[14]);
	r[3] = r[7] = r[11] = 0;
	r[15] = 1;
	return r;
}

static Matrix generalInverse(const Matrix& m) {
	Matrix r;
	// A matrix that cannot be inverted yields the identity.
	if(!invertMatrix(m, r)) r.setIdentity();
	return r;
}

// Returns the cached matrix if its bit is set, otherwise computes it and sets the bit. index must
// lie between AUTO_MODELVIEW_MATRIX and AUTO_INVERSE_MODELVIEWPROJECTION_MATRIX.
const Matrix& AutoVariableSource::derived(int index) {
	Matrix& out = m_derived[index - AUTO_MODELVIEW_MATRIX];
	if(m_valid & (1 << index)) return out;
	switch(index) {
	case AUTO_MODELVIEW_MATRIX: out = m_view * m_model; break;
	case AUTO_VIEWPROJECTION_MATRIX: out = m_projection * m_view; break;
	case AUTO_MODELVIEWPROJECTION_MATRIX: out = m_projection * m_view * m_model; break;
	case AUTO_INVERSE_MODEL_MATRIX: out = rigidInverse(m_model); break;
	case AUTO_INVERSE_VIEW_MATRIX: out = rigidInverse(m_view); break;
	case AUTO_INVERSE_PROJECTION_MATRIX: out = generalInverse(m_projection); break;
	// The nested call fills its own entry and bit, so the product is shared with anyone who asks
	// for it directly.
	case AUTO_INVERSE_MODELVIEW_MATRIX: out = rigidInverse(derived(AUTO_MODELVIEW_MATRIX)); break;
	case AUTO_INVERSE_VIEWPROJECTION_MATRIX: out = generalInverse(derived(AUTO_VIEWPROJECTION_MATRIX)); break;
	case AUTO_INVERSE_MODELVIEWPROJECTION_MATRIX: out = generalInverse(derived(AUTO_MODELVIEWPROJECTION_MATRIX)); break;
	}
	m_valid |= 1 << index;
	return out;
}

// Returns 4 for matrices, 1 for scalars and vectors, and 0 for an unknown index, in which case
// data is left unset. The pointers lead to this object's members or to arrays given by the caller,
// so they are to be read before the next setter call.
int AutoVariableSource::getValue(int index, int& components, int& count, const void*& data) {
	components = 16;
	count = 1;
	switch(index) {
	case AUTO_TIME: components = 1; data = &m_time; return 1;
	case AUTO_FRAME_TIME: components = 1; data = &m_frameTime; return 1;
	case AUTO_MODEL_MATRIX: data = m_model.m; return 4;
	case AUTO_VIEW_MATRIX: data = m_view.m; return 4;
	case AUTO_PROJECTION_MATRIX: data = m_projection.m; return 4;
	case AUTO_VIEWPORT_SIZE: components = 4; data = m_viewport; return 1;
	case AUTO_FAR_CLIP: components = 1; data = &m_far; return 1;
	case AUTO_NEAR_CLIP: components = 1; data = &m_near; return 1;
	case AUTO_CAMERA_POSITION: components = 3; data = m_cameraPosition; return 1;
	case AUTO_CAMERA_DIRECTION: components = 3; data = m_cameraDirection; return 1;
	case AUTO_SKIN_MATRICES: count = m_skinCount; data = m_skin; return 4;
	case AUTO_CUSTOM: components = 4; data = m_custom; return 1;
	default:
		if(index >= AUTO_MODELVIEW_MATRIX && index <= AUTO_INVERSE_MODELVIEWPROJECTION_MATRIX) {
			data = derived(index).m;
			return 4;
		}
		return 0;
	}
}

void AutoVariableSource::setTime(float time, float frameTime) {
	m_time = time;
	m_frameTime = frameTime;
}

// Without a camera the matrices stay, but the viewport is still read again. Needs a current OpenGL
// context.
void AutoVariableSource::setCamera(const Camera* camera) {
	if(camera) {
		m_projection = camera->getProjectionMatrix();
		m_view = camera->getViewMatrix();
		m_near = camera->getNear();
		m_far = camera->getFar();
		vec3 p = camera->getPosition(), d = camera->getDirection();
		memcpy(m_cameraPosition, &p.x, sizeof(m_cameraPosition));
		memcpy(m_cameraDirection, &d.x, sizeof(m_cameraDirection));
	}
	m_valid = 0;
	GLint viewport[4] = { 0, 0, 0, 0 };
	glGetIntegerv(GL_VIEWPORT, viewport);
	// OpenGL returns x, y, width and height, so the size is in elements 2 and 3. The reciprocals
	// give the size of a pixel: 800 wide gives 0.00125.
	m_viewport[0] = (float)viewport[2];
	m_viewport[1] = (float)viewport[3];
	m_viewport[2] = 1.f / m_viewport[0];
	m_viewport[3] = 1.f / m_viewport[1];
}

void AutoVariableSource::setModelMatrix(const float* matrix) {
	memcpy(m_model.m, matrix, sizeof(m_model.m));
	// Bits 5, 7, 8, 11 and 13 in the order of autoVariableNames: modelview, modelviewprojection,
	// and the inverses of model, modelview and modelviewprojection. Inserting a variable before
	// these calls for a new mask.
	m_valid &= ~0x29A0; // everything that contains the model matrix
}

// Without a map the caller's array is used directly and must outlive its use here. With a map,
// matrix map[i] is copied to place i, so later changes to the source are not seen.
void AutoVariableSource::setSkinMatrices(int count, const Matrix* matrices, const int* map) {
	m_skinCount = count;
	if(!map) {
		m_skin = matrices;
		return;
	}
	// The buffer grows but does not shrink, so a smaller skin reuses it.
	if(m_skinCapacity < count) {
		delete[] m_skinBuffer;
		m_skinBuffer = new Matrix[count]; // identity by construction
		m_skinCapacity = count;
	}
	for(int i = 0; i < count; ++i) m_skinBuffer[i] = matrices[map[i]];
	m_skin = m_skinBuffer;
}

// Keeps the pointer, not the values; it must lead to four floats that stay valid.
void AutoVariableSource::setCustom(const float* custom) { m_custom = custom ? custom : zeroVector; }

}
