#include "resourcefixture.h"
#include <base/camera.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/drawablemesh.h>
#include <base/framebuffer.h>
#include <base/image.h>
#include <base/material.h>
#include <base/model.h>
#include <base/opengl.h>
#include <base/renderqueue.h>
#include <base/resourceloaders.h>
#include <base/scene.h>
#include <base/scenenode.h>
#include <cstring>
#include <string>
#include <unistd.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The data set as the program loads it
class DataSetTest : public HubTest {
protected:
	void SetUp() override {
		HubTest::SetUp();
		delete hub;
		hub = new base::Resources();
		hub->addPath(SAIL_SOURCE_DIR "/data");
		hub->shaders.addPath(SAIL_SOURCE_DIR "/data/shaders");
	}
	/// Reads the frame buffer and keeps it as a PNG beside the test binary
	unsigned pixel(base::FrameBuffer* fb, int x, int y, const char* png = nullptr) {
		fb->bind();
		unsigned value = readPixel(x, y);
		if(png) {
			int w = fb->getWidth(), h = fb->getHeight();
			base::Image image(w, h, 4);
			// GL rows run bottom-up, PNG rows top-down
			for(int row = 0; row < h; ++row) glReadPixels(0, h - 1 - row, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels + (size_t)row * w * 4);
			char exe[1024];
			ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
			exe[length > 0 ? length : 0] = 0;
			std::string file = std::string(exe, strrchr(exe, '/') ? strrchr(exe, '/') - exe : 0) + "/" + png;
			EXPECT_EQ(image.savePNG(file.c_str()), 0);
		}
		base::FrameBuffer::getScreen()->bind();
		return value;
	}
};

int channel(unsigned rgba, int index) { return (rgba >> (24 - 8 * index)) & 0xff; }

}

TEST_F(DataSetTest, CrateDrawsThroughTheMainGraph) {
	CaptureStdout();
	ASSERT_TRUE(hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml"));
	base::Model* model = hub->models.get("models/crate.qmf");
	std::string printed = GetCapturedStdout();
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
	EXPECT_GT(channel(middle, 0), channel(middle, 1)) << std::hex << middle;
	EXPECT_GT(channel(middle, 1), channel(middle, 2)) << std::hex << middle;

	// The final pass shows the image unchanged in the middle and darkens the corners
	EXPECT_EQ(pixel(&target, width / 2, height / 2, "data_main_output.png"), middle);
	unsigned corner = pixel(&target, 0, 0);
	EXPECT_NEAR(channel(corner, 2), 0x80 * 0.7, 3) << std::hex << corner;
	EXPECT_NEAR(channel(corner, 0), 0x40 * 0.7, 3) << std::hex << corner;
}
