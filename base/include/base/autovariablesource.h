#pragma once

#include <base/matrix.h>

namespace base {

class Camera;

/// Indices of the automatic shader variables.
enum AutoVariable {
	AUTO_TIME, AUTO_FRAME_TIME, AUTO_MODEL_MATRIX, AUTO_VIEW_MATRIX, AUTO_PROJECTION_MATRIX,
	AUTO_MODELVIEW_MATRIX, AUTO_VIEWPROJECTION_MATRIX, AUTO_MODELVIEWPROJECTION_MATRIX,
	AUTO_INVERSE_MODEL_MATRIX, AUTO_INVERSE_VIEW_MATRIX, AUTO_INVERSE_PROJECTION_MATRIX,
	AUTO_INVERSE_MODELVIEW_MATRIX, AUTO_INVERSE_VIEWPROJECTION_MATRIX, AUTO_INVERSE_MODELVIEWPROJECTION_MATRIX,
	AUTO_VIEWPORT_SIZE, AUTO_FAR_CLIP, AUTO_NEAR_CLIP, AUTO_CAMERA_POSITION, AUTO_CAMERA_DIRECTION,
	AUTO_SKIN_MATRICES, AUTO_CUSTOM, AUTO_VARIABLE_COUNT
};

/// Name of an automatic variable, or null outside the table.
const char* getAutoVariableName(int index);

/// Values of the automatic shader variables; derived matrices are computed only when asked for.
class AutoVariableSource {
	public:
	AutoVariableSource();
	virtual ~AutoVariableSource();
	/// Type of the value (1 float, 4 matrix; 0 for an unknown index) with its shape and data.
	virtual int getValue(int index, int& components, int& count, const void*& data);
	virtual void setTime(float time, float frameTime);
	virtual void setCamera(const Camera* camera);
	virtual void setModelMatrix(const float* matrix);
	virtual void setSkinMatrices(int count, const Matrix* matrices, const int* map = nullptr);
	virtual void setCustom(const float* custom);
	virtual const char* getName(int index) const { return getAutoVariableName(index); }

	/// Bit per derived matrix (by index) that is up to date.
	int getValidMask() const { return m_valid; }

	private:
	const Matrix& derived(int index);

	Matrix m_projection, m_model, m_view;
	Matrix m_derived[9]; // indices 5..13
	int m_valid;
	int m_skinCount;
	Matrix* m_skinBuffer;
	int m_skinCapacity;
	const Matrix* m_skin;
	float m_near, m_far;
	float m_time, m_frameTime;
	float m_viewport[4];
	float m_cameraPosition[3];
	float m_cameraDirection[3];
	const float* m_custom;
};

}
