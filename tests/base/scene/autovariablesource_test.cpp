/*
 * Checks the values an AutoVariableSource offers to shaders: matrices, the custom vector, skin
 * matrices and camera data. Setters store inputs and clear the derived matrices that depend on
 * them; getValue() computes a missing one on demand and records it as a bit in the valid mask. The
 * camera test needs a GL context because the viewport is read from GL.
 */
#include "glfixture.h"
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <gtest/gtest.h>

static const float* matrixOf(base::AutoVariableSource& s, int index) {
	int components = 0, count = 0;
	const void* data = nullptr;
	// EXPECT is used because ASSERT cannot appear in a function that returns a value. The result 4
	// goes with the 16 components of a matrix.
	EXPECT_EQ(s.getValue(index, components, count, data), 4);
	EXPECT_EQ(components, 16);
	return (const float*)data;
}

TEST(AutoVariableSource, DerivedMatricesComputedOnDemand) {
	base::AutoVariableSource s;
	EXPECT_EQ(s.getValidMask(), 0);
	matrixOf(s, base::AUTO_INVERSE_MODELVIEWPROJECTION_MATRIX);
	EXPECT_EQ(s.getValidMask(), (1 << 13) | (1 << 7)); // 13 needs 7 first

	matrixOf(s, base::AUTO_VIEWPROJECTION_MATRIX);
	Matrix model;
	model.setTranslation(vec3(1, 2, 3));
	s.setModelMatrix(model);
	// Bits 7 and 13 depend on the model matrix and are cleared.
	EXPECT_EQ(s.getValidMask(), 1 << 6); // the view-projection does not contain the model
	const float* mvp = matrixOf(s, base::AUTO_MODELVIEWPROJECTION_MATRIX);
	// No camera was set, so view and projection leave the model's translation unchanged.
	EXPECT_FLOAT_EQ(mvp[12], 1);
	EXPECT_FLOAT_EQ(mvp[14], 3);
}

TEST(AutoVariableSource, RigidInverseTransposesScale) {
	base::AutoVariableSource s;
	Matrix model;
	model.scale(2);
	model.setTranslation(vec3(4, 0, 0));
	s.setModelMatrix(model);
	const float* inv = matrixOf(s, base::AUTO_INVERSE_MODEL_MATRIX);
	EXPECT_FLOAT_EQ(inv[0], 2);  // transposed, not inverted
	// The translation is turned by the transposed part and negated: -(2 * 4) = -8. This gives the
	// true inverse for a model matrix of rotation and translation alone.
	EXPECT_FLOAT_EQ(inv[12], -8);
	EXPECT_FLOAT_EQ(inv[15], 1);
}

TEST(AutoVariableSource, NamesCustomAndUnknownIndices) {
	base::AutoVariableSource s;
	// Index 20 is the last name, so 21 is the first one out of range.
	EXPECT_EQ(s.getName(21), nullptr);
	EXPECT_EQ(s.getName(-1), nullptr);
	EXPECT_STREQ(s.getName(20), "custom");
	EXPECT_STREQ(base::getAutoVariableName(7), "modelviewprojection_matrix");
	int components = 7, count = 7;
	const void* data = nullptr;
	EXPECT_EQ(s.getValue(21, components, count, data), 0);
	EXPECT_EQ(components, 16); // outputs are not promised for unknown indices; data stays unset
	EXPECT_EQ(data, nullptr);
	float custom[4] = { 1, 2, 3, 4 };
	s.setCustom(custom);
	// Null resets the vector to zeros, replacing the 1, 2, 3, 4 set just before.
	s.setCustom(nullptr);
	EXPECT_EQ(s.getValue(base::AUTO_CUSTOM, components, count, data), 1);
	EXPECT_EQ(components, 4);
	EXPECT_EQ(((const float*)data)[0], 0);
	EXPECT_EQ(((const float*)data)[3], 0);
}

TEST(AutoVariableSource, SkinMatricesThroughMap) {
	base::AutoVariableSource s;
	Matrix bones[8];
	// Each bone's x equals its index, so element 12 of a result tells which bone was copied.
	for(int i = 0; i < 8; ++i) bones[i].setTranslation(vec3((float)i, 0, 0));
	const int map5[5] = { 4, 3, 2, 1, 0 };
	s.setSkinMatrices(5, bones, map5);
	int components, count;
	const void* data;
	s.getValue(base::AUTO_SKIN_MATRICES, components, count, data);
	const Matrix* first = (const Matrix*)data;
	EXPECT_EQ(count, 5);
	EXPECT_FLOAT_EQ(first[0][12], 4);
	const int map3[3] = { 7, 7, 7 };
	s.setSkinMatrices(3, bones, map3);
	s.getValue(base::AUTO_SKIN_MATRICES, components, count, data);
	EXPECT_EQ(data, first); // buffer reused
	EXPECT_FLOAT_EQ(((const Matrix*)data)[2][12], 7);
	const int map8[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
	// More matrices than before may need a larger buffer, so the pointer is fetched again.
	s.setSkinMatrices(8, bones, map8);
	s.getValue(base::AUTO_SKIN_MATRICES, components, count, data);
	EXPECT_EQ(count, 8);
	EXPECT_FLOAT_EQ(((const Matrix*)data)[6][12], 6);
	s.setSkinMatrices(2, bones, nullptr);
	s.getValue(base::AUTO_SKIN_MATRICES, components, count, data);
	// Without a map nothing is copied: the source hands out the caller's array, which must outlive
	// its use.
	EXPECT_EQ(data, bones);
}

using AutoVariableCamera = GLTest;

TEST_F(AutoVariableCamera, SetCameraReadsViewport) {
	base::AutoVariableSource s;
	base::Camera cam(60.f, 1.f, 0.5f, 200.f);
	cam.lookAt(vec3(0, 0, 5), vec3(0, 0, 0));
	// Must come before setCamera(), which reads the viewport at that moment.
	glViewport(0, 0, 32, 16);
	s.setCamera(&cam);
	int components, count;
	const void* data;
	EXPECT_EQ(s.getValue(base::AUTO_VIEWPORT_SIZE, components, count, data), 1);
	const float* v = (const float*)data;
	EXPECT_FLOAT_EQ(v[0], 32);
	EXPECT_FLOAT_EQ(v[1], 16);
	// The third component is 1 / width.
	EXPECT_FLOAT_EQ(v[2], 1.f / 32);
	s.getValue(base::AUTO_FAR_CLIP, components, count, data);
	EXPECT_FLOAT_EQ(*(const float*)data, 200);
	s.getValue(base::AUTO_CAMERA_POSITION, components, count, data);
	EXPECT_FLOAT_EQ(((const float*)data)[2], 5);
	const float* view = matrixOf(s, base::AUTO_VIEW_MATRIX);
	EXPECT_FLOAT_EQ(view[14], -5);
}
