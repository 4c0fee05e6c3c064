/*
 * Checks in a live GL window that a scene component keeps its working compositor chain when a new
 * graph fails to compile, and that a null graph is accepted and still yields a chain with the same
 * "default" camera.
 */
#include "printed.h"
#include "glfixture.h"
#include <base/camera.h>
#include <base/compositor.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/scene.h>
#include <base/scenecomponent.h>
#include <gtest/gtest.h>

using SceneComponentGL = GLTest;

TEST_F(SceneComponentGL, FailedGraphKeepsTheChainAndNullKeepsTheCamera) {
	base::Scene scene;
	base::Camera camera;
	base::SceneComponent component(&scene, &camera);
	base::CompositorChain* first = component.getCompositor();
	EXPECT_EQ(first->getCamera("default"), &camera);
	base::CompositorGraph broken;
	base::Compositor lonely("lonely");
	broken.addNode(&lonely);
	captureOutput();
	EXPECT_FALSE(component.setCompositor(&broken));
	std::string printed = capturedOutput();
	EXPECT_NE(printed.find("Error: Failed to compile compositor graph"), std::string::npos);
	EXPECT_EQ(component.getCompositor(), first);
	EXPECT_TRUE(component.setCompositor(nullptr));
	EXPECT_EQ(component.getCompositor()->getCamera("default"), &camera);
	component.draw();
	// Red is the top byte and alpha the lowest: blue 0x20, alpha 0.
	EXPECT_EQ(readPixel(1, 1), 0x00002000u);
}
