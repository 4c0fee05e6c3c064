/*
 * Checks base::Resources, the hub that owns the resource managers, registers itself as the single
 * instance and runs a background loader thread. A fake texture loader feeds chosen load counts
 * into update and counts the thread's steps. Because the instance and the thread are shared state,
 * the tests use scopes to end one hub before they check what remains or make the next.
 */
#include <base/resources.h>
#include <base/criticalsection.h>
#include <base/thread.h>
#include <gtest/gtest.h>
#include <atomic>

namespace {

// Stands in for the texture loader: update reports what the test sets, the loader thread counts steps
class FakeTextureLoader : public base::ResourceLoader<base::Texture> {
public:
	uint64_t result = 0;
	int updates = 0;
	// Atomic because the loader thread raises it while the test thread reads it.
	std::atomic<int> steps{ 0 };
	base::Texture* load(const char*, base::ResourceManager<base::Texture>*) override { return nullptr; }
	void destroy(base::Texture*) override {}
	uint64_t update() override {
		++updates;
		return result;
	}
	void processBackground() override {
		// A step needs the texture lock, so a hub that held this lock while waiting for the thread
		// to end would hang the test.
		base::CriticalSection::Lock lock(base::Resources::getTextureLock());
		++steps;
	}
};

uint64_t loads(uint32_t pending, uint32_t finished) {
	// The cast must come before the shift, since shifting a 32-bit value by 32 is undefined.
	// Pending loads fill the upper half and finished ones the lower: loads(3, 1) is 0x300000001.
	return (uint64_t)pending << 32 | finished;
}

}

TEST(Resources, IsTheInstanceAndSharesSearchPaths) {
	EXPECT_EQ(base::Resources::getInstance(), nullptr);
	{
		base::Resources resources;
		EXPECT_EQ(base::Resources::getInstance(), &resources);
		EXPECT_EQ(resources.progress, 1.0f);
		resources.addPath("data");
		resources.addPath("");
		resources.addPath(nullptr);
		for(base::ResourceManagerBase* m : std::initializer_list<base::ResourceManagerBase*>{
			&resources.models, &resources.textures, &resources.materials, &resources.shaders, &resources.particles }) {
			ASSERT_EQ(m->getPaths().size(), 1u);
			EXPECT_STREQ(m->getPaths()[0], "data");
		}
		for(base::ResourceManagerBase* m : std::initializer_list<base::ResourceManagerBase*>{
			&resources.shaderParts, &resources.shaderVars, &resources.compositors, &resources.graphs }) {
			EXPECT_TRUE(m->getPaths().empty());
		}
		EXPECT_NE(resources.textures.getDefaultLoader(), nullptr);
		EXPECT_EQ(resources.compositors.get("main"), nullptr);
	}
	EXPECT_EQ(base::Resources::getInstance(), nullptr);
}

TEST(Resources, UpdateMovesProgressByFinishedAndPendingLoads) {
	// The loader outlives the hub, whose destructor stops the thread that steps it
	FakeTextureLoader loader;
	base::Resources resources;
	resources.textures.setDefaultLoader(&loader);
	// Progress covers the finished share of the distance left to 1: with 3 pending and 1 finished,
	// 0.5 + 0.5 * 1/4 = 0.625. With nothing pending or finished it becomes 0.
	struct Step { float before; uint64_t result; float after; } steps[] = {
		{ 0.5f, loads(3, 1), 0.625f },
		{ 0.5f, loads(0, 0), 0.0f },
		{ 0.25f, loads(0, 2), 1.0f },
		{ 0.25f, loads(4, 0), 0.25f },
	};
	for(const Step& s : steps) {
		resources.progress = s.before;
		loader.result = s.result;
		EXPECT_EQ(resources.update(), s.result);
		EXPECT_FLOAT_EQ(resources.progress, s.after);
	}
	EXPECT_EQ(loader.updates, 4);
}

TEST(Resources, UpdateStartsOneLoaderThreadThatTheHubStops) {
	FakeTextureLoader loader;
	{
		base::Resources resources;
		resources.textures.setDefaultLoader(&loader);
		EXPECT_FALSE(base::Resources::isLoaderThreadRunning());
		resources.update();
		resources.update();
		EXPECT_TRUE(base::Resources::isLoaderThreadRunning());
		// The wait is bounded, so a thread that never steps fails the next check instead of
		// hanging the test.
		for(int i = 0; i < 2000 && loader.steps < 3; ++i) base::Thread::sleep(1);
		EXPECT_GE(loader.steps, 3);
	}
	// The thread ends with the hub, so it never steps a loader that is gone
	EXPECT_FALSE(base::Resources::isLoaderThreadRunning());
	// Read after the hub is gone; the sleep then gives a leftover thread time to betray itself by
	// another step.
	int after = loader.steps;
	base::Thread::sleep(20);
	EXPECT_EQ(loader.steps, after);

	// Without a texture loader the thread idles; a later hub starts it again
	base::Resources resources;
	EXPECT_EQ(resources.update(), 0u);
	EXPECT_TRUE(base::Resources::isLoaderThreadRunning());
	// A new hub starts at 1, and an update with no loads takes it to 0.
	EXPECT_EQ(resources.progress, 0.0f);
}
