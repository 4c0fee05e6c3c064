/*
 * Loads the project's own data directory through the resource hub and judges the result by
 * rendered pixels. The fixture adds the search paths and each test loads compositor.xml with its
 * output captured; then one test draws by hand with the flat material, while the other runs the
 * crate model through the Main graph. Loading comes first because materials and graphs are then
 * looked up in the hub by name. Colours are compared as 32-bit values with red in the highest
 * byte.
 */
#include "printed.h"
#include "resourcefixture.h"
#include <base/camera.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/drawablemesh.h>
#include <base/framebuffer.h>
#include <base/material.h>
#include <base/model.h>
#include <base/opengl.h>
#include <base/renderqueue.h>
#include <base/shader.h>
#include <base/resourceloaders.h>
#include <base/scene.h>
#include <base/scenenode.h>
#include <string>


namespace {

// The data set as the program loads it
class DataSetTest : public HubTest {
protected:
	// The base set-up must run first, as the lines after it already use hub. Shaders have a search
	// path of their own, so two directories are added.
	void SetUp() override {
		HubTest::SetUp();
		hub->addPath(SAIL_SOURCE_DIR "/data");
		hub->shaders.addPath(SAIL_SOURCE_DIR "/data/shaders");
	}
	/// Reads the frame buffer, keeping it as a PNG beside the test binary when named
	unsigned pixel(base::FrameBuffer* fb, int x, int y, const char* png = nullptr) {
		// The read needs this buffer bound; the screen is bound again before returning, so later
		// drawing does not land in fb.
		fb->bind();
		unsigned value = readPixel(x, y);
		if(png) {
			EXPECT_EQ(saveFrame(fb->getWidth(), fb->getHeight(), png), 0);
		}
		base::FrameBuffer::getScreen()->bind();
		return value;
	}
};

// Index 0 is the highest byte: 0xff8000ff gives 0xff, 0x80, 0 and 0xff for indices 0 to 3.
int channel(unsigned rgba, int index) { return (rgba >> (24 - 8 * index)) & 0xff; }

}

TEST_F(DataSetTest, MaterialsCompileAndFlatDrawsOverTheView) {
	captureOutput();
	ASSERT_TRUE(hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml"));
	EXPECT_EQ(capturedOutput(), "");
	for(const char* name : { "lit", "skinned", "flat" }) {
		base::Material* material = hub->materials.get(name);
		ASSERT_NE(material, nullptr) << name;
		ASSERT_NE(material->getPass(0)->getShader(), nullptr) << name;
		EXPECT_TRUE(material->getPass(0)->getShader()->isCompiled()) << name;
	}
	base::Material* skinned = hub->materials.get("skinned");
	EXPECT_NE(skinned->getPass(0)->getShader(), hub->materials.get("lit")->getPass(0)->getShader());
	EXPECT_NE(skinned->getPass(0)->getTexture("diffuseMap"), nullptr);

	// One triangle over the whole view through the flat material
	base::Pass* pass = hub->materials.get("flat")->getPass(0);
	const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	pass->getVariables().setMatrix("transform", identity);
	pass->getVariables().setVec4("colour", 1.0f, 0.5f, 0.0f, 1.0f);
	ASSERT_TRUE(base::Resources::compilePass(pass, "flat"));
	pass->state.cullMode = base::DrawState::CULL_NONE;
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	pass->bind();
	// Under the identity transform the long edge runs from (3, -1) to (-1, 3) through (1, 1), so
	// one triangle reaches all four corners of the view.
	const float triangle[9] = { -1, -1, 0, 3, -1, 0, -1, 3, 0 };
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, triangle);
	glDrawArrays(GL_TRIANGLES, 0, 3);
	glDisableVertexAttribArray(0);
	glFinish();

	EXPECT_EQ(saveFrame(WIDTH, HEIGHT, "data_flat_material.png"), 0);
	// The 0.5 is stored as 0x80. Blue is 0 here but 255 in the clear colour, so an uncovered pixel
	// fails the test.
	EXPECT_EQ(readPixel(1, 1), 0xff8000ffu);
	EXPECT_EQ(readPixel(WIDTH - 1, HEIGHT - 1), 0xff8000ffu);
}

TEST_F(DataSetTest, CrateDrawsThroughTheMainGraph) {
	captureOutput();
	ASSERT_TRUE(hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml"));
	base::Model* model = hub->models.get("models/crate.qmf");
	std::string printed = capturedOutput();
	// One message for two loads: the compositor file must stay silent and the model must report
	// itself exactly once.
	EXPECT_EQ(printed, "Loaded " SAIL_SOURCE_DIR "/data/models/crate.qmf\n");
	ASSERT_NE(model, nullptr);
	ASSERT_EQ(model->getMeshCount(), 1);
	// The crate's own wood material, a lit one
	base::Material* wood = base::ModelLoader::findMaterial(hub, "models/crate.qmf", model->getMaterialName(0));
	ASSERT_NE(wood, nullptr);
	EXPECT_EQ(wood, hub->materials.getExisting("models/crate.qmf:wood"));
	base::CompositorGraph* graph = hub->graphs.getExisting("Main");
	ASSERT_NE(graph, nullptr);

	base::DrawableMesh crate(model->getMesh(0), wood);
	base::Scene scene;
	scene.createNode("crate")->attach(&crate);
	const int width = 128, height = 96;
	base::Camera camera(50.0f, (float)width / height, 0.1f, 100.0f);
	camera.lookAt(vec3(1.6f, 1.5f, 2.0f), vec3(0, 0.5f, 0));
	base::CompositorChain chain(graph);
	chain.setDefaultCamera(&camera);
	ASSERT_TRUE(chain.build(width, height));
	base::FrameBuffer target(width, height, base::Texture::RGBA8, base::Texture::D24);
	base::RenderQueue queue;
	scene.update();
	chain.execute(&target, &scene, &queue);
	queue.getState().reset();
	scene.getRoot()->getChild(0)->detach(&crate);
	EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);

	// The scene image: sea-grey background, and a lit wooden crate in the middle
	base::FrameBuffer* image = chain.getFrameBuffer("scene", "colour");
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(pixel(image, 0, 0, "data_main_scene.png"), 0x406080ffu);
	unsigned middle = pixel(image, width / 2, height / 2);
	// The background rises from red to blue (0x40, 0x60, 0x80), so channels that fall in that
	// order cannot be background.
	EXPECT_GT(channel(middle, 0), channel(middle, 1)) << std::hex << middle;
	EXPECT_GT(channel(middle, 1), channel(middle, 2)) << std::hex << middle;

	// The final pass shows the image unchanged in the middle and darkens the corners
	EXPECT_EQ(pixel(&target, width / 2, height / 2, "data_main_output.png"), middle);
	unsigned corner = pixel(&target, 0, 0);
	// The corner is the background times 0.7: blue 128 gives 89.6 and red 64 gives 44.8, each
	// allowed to be off by 3.
	EXPECT_NEAR(channel(corner, 2), 0x80 * 0.7, 3) << std::hex << corner;
	EXPECT_NEAR(channel(corner, 0), 0x40 * 0.7, 3) << std::hex << corner;
}
