#include "particlehelpers.h"
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/camera.h>
#include "base/maths_expect.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

using namespace particle;

namespace {
// One sprite vertex as the renderers lay it out
struct Vertex {
	vec3 position;
	float u, v;
	unsigned char colour[4];
};
static_assert(sizeof(Vertex) == 24, "sprite vertices are 24 bytes");

std::vector<Vertex> write(const RenderData& renderer, const Particle& p, const float* camera) {
	std::vector<Vertex> out(renderer.getVerticesPerParticle());
	renderer.writeParticle((char*)out.data(), p, camera);
	return out;
}

Particle particleAt(const vec3& position, float scale, unsigned colour) {
	Particle p;
	p.position = position;
	p.scale = vec3(scale, scale, scale);
	p.colour = colour;
	return p;
}
}

TEST(ParticleRenderer, LayoutsOfEachType) {
	SpriteRenderer sprites;
	SpriteRendererQuads quads;
	QuadRenderer oriented;
	RibbonRenderer ribbon;
	InstanceRenderer instances;
	struct Case {
		const RenderData* renderer;
		int primitive, vertices, stride;
	} cases[] = {
		{&sprites, RenderData::TRIANGLES, 6, 24}, {&quads, RenderData::QUADS, 4, 24}, {&oriented, RenderData::TRIANGLES, 6, 24},
		{&ribbon, RenderData::TRIANGLE_STRIP, 2, 24}, {&instances, RenderData::INSTANCES, 1, 44},
	};
	for(const Case& c: cases) {
		EXPECT_EQ(c.renderer->getPrimitive(), c.primitive);
		EXPECT_EQ(c.renderer->getVerticesPerParticle(), c.vertices);
		EXPECT_EQ((int)c.renderer->getVertexFormat().getStride(), c.stride);
	}
	const base::VertexFormat& f = instances.getVertexFormat();
	ASSERT_EQ(f.getAttributeCount(), 4);
	const char* names[] = {"loc", "scale", "rot", "col"};
	for(int i = 0; i < 4; ++i) {
		EXPECT_STREQ(f.getAttribute(i).name, names[i]);
		EXPECT_EQ(f.getAttribute(i).divisor, 1u);
	}
	EXPECT_EQ(sprites.getVertexFormat().getAttribute(2).format, base::VertexAttribute::UBYTE4N);
	EXPECT_EQ(ribbon.getVertexFormat().getAttribute(2).format, base::VertexAttribute::UBYTE4N);
	EXPECT_TRUE(ribbon.joinsParticles());
	EXPECT_FALSE(sprites.joinsParticles());
	// A particle on its own is a trail of one: a point
	Particle p = particleAt(vec3(1, 2, 3), 4, 0xff00ff00);
	std::vector<Vertex> lone = write(ribbon, p, Matrix().m);
	EXPECT_TRUE(nearVec(lone[0].position, vec3(1, 2, 3)));
	EXPECT_TRUE(nearVec(lone[1].position, vec3(1, 2, 3)));
	EXPECT_EQ(lone[1].v, 1);
	EXPECT_EQ(lone[1].colour[1], 0xff);
}

TEST(ParticleRenderer, SpritesFaceTheCamera) {
	base::Camera camera(60, 1, 0.1f, 100);
	camera.lookAt(vec3(4, 3, 5), vec3(1, 2, -1), vec3(0, 1, 0));
	const float* m = camera.getTransform().m;
	vec3 right = camera.getRight(), up = camera.getUp();
	const vec3 centre(1, 2, 3);
	Particle p = particleAt(centre, 0.5f, 0x80102030);

	SpriteRenderer sprites;
	std::vector<Vertex> v = write(sprites, p, m);
	const vec3 corners[6] = {-right - up, right - up, -right + up, -right + up, right - up, right + up};
	const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
	for(int i = 0; i < 6; ++i) {
		EXPECT_TRUE(nearVec(v[i].position, centre + corners[i] * 0.5f)) << i;
		EXPECT_EQ(v[i].u, uv[i][0]);
		EXPECT_EQ(v[i].v, uv[i][1]);
		// The colour as it lies in memory: blue, green, red, alpha
		EXPECT_EQ(v[i].colour[0], 0x30);
		EXPECT_EQ(v[i].colour[1], 0x20);
		EXPECT_EQ(v[i].colour[2], 0x10);
		EXPECT_EQ(v[i].colour[3], 0x80);
	}
	// The sprite lies across the view: its edges are square to the viewing direction
	vec3 direction = camera.getDirection();
	EXPECT_NEAR((v[1].position - v[0].position).dot(direction), 0, 1e-5f);
	EXPECT_NEAR((v[2].position - v[0].position).dot(direction), 0, 1e-5f);

	SpriteRendererQuads quads;
	std::vector<Vertex> q = write(quads, p, m);
	const vec3 quadCorners[4] = {-right - up, right - up, right + up, -right + up};
	const float quadUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for(int i = 0; i < 4; ++i) {
		EXPECT_TRUE(nearVec(q[i].position, centre + quadCorners[i] * 0.5f)) << i;
		EXPECT_EQ(q[i].u, quadUV[i][0]);
		EXPECT_EQ(q[i].v, quadUV[i][1]);
	}

	// The sprite angle turns the corners within the view plane; a tiny angle barely moves them
	p.orientation.x = (float)M_PI / 2;
	std::vector<Vertex> turned = write(sprites, p, m);
	EXPECT_TRUE(nearVec(turned[0].position, centre + (-up + right) * 0.5f));
	EXPECT_TRUE(nearVec(turned[5].position, centre + (up - right) * 0.5f));
	p.orientation.x = 0.0001f;
	std::vector<Vertex> tiny = write(sprites, p, m);
	for(int i = 0; i < 6; ++i) EXPECT_TRUE(nearVec(tiny[i].position, v[i].position, 1e-3f)) << i;
}

TEST(ParticleRenderer, OrientedQuadsFollowTheParticle) {
	QuadRenderer quads;
	Particle p;
	p.scale = vec3(2, 3, 1);
	// The camera does not matter
	float camera[16];
	for(float& f: camera) f = 7;
	std::vector<Vertex> v = write(quads, p, camera);
	const vec3 expected[6] = {{-2, -3, 0}, {2, -3, 0}, {-2, 3, 0}, {-2, 3, 0}, {2, -3, 0}, {2, 3, 0}};
	for(int i = 0; i < 6; ++i) EXPECT_TRUE(nearVec(v[i].position, expected[i])) << i;
	// A quarter turn about Y lays the quad's x along -z
	p.orientation = Quaternion(vec3(0, 1, 0), (float)M_PI / 2);
	p.position = vec3(1, 1, 1);
	v = write(quads, p, camera);
	EXPECT_TRUE(nearVec(v[0].position, vec3(1, -2, 3)));
	EXPECT_TRUE(nearVec(v[5].position, vec3(1, 4, -1)));
}

TEST(ParticleRenderer, InstanceRecords) {
	InstanceRenderer renderer;
	Particle p = particleAt(vec3(1, 2, 3), 1, 0xff336699);
	p.scale = vec3(4, 5, 6);
	p.orientation = Quaternion(0.5f, 0.5f, -0.5f, 0.5f);
	unsigned char record[48];
	memset(record, 0xee, sizeof(record));
	renderer.writeParticle((char*)record, p, Matrix().m);
	float floats[10];
	memcpy(floats, record, sizeof(floats));
	const float expected[10] = {1, 2, 3, 4, 5, 6, 0.5f, 0.5f, -0.5f, 0.5f};
	EXPECT_TRUE(nearFloats(floats, expected, 10));
	EXPECT_EQ(record[40], 0x99);
	EXPECT_EQ(record[43], 0xff);
	EXPECT_EQ(record[44], 0xee) << "a record is 44 bytes";
	// No mesh or material until one is set
	EXPECT_EQ(renderer.getMesh(), nullptr);
	EXPECT_EQ(renderer.getMaterial(), nullptr);
	renderer.setMesh("crate.qmf");
	EXPECT_STREQ(renderer.getMesh(), "crate.qmf");
}

namespace {
// A system of emitters that only burst, all drawing one ribbon
struct RibbonScene {
	SystemHolder system;
	RibbonRenderer* ribbon = new RibbonRenderer();
	TestInstance instance{system};

	explicit RibbonScene(int emitters) {
		for(int i = 0; i < emitters; ++i) {
			PointEmitter* e = new PointEmitter();
			e->rate = 0.f;
			e->life = 100.f;
			e->setRenderer(ribbon);
			system->addEmitter(e);
		}
		instance.start();
	}
	Particle* spawn(int emitter, const vec3& position, float birth, float scale, unsigned colour = 0xff808080) {
		Particle* p = system->getEmitters()[emitter]->spawnParticle(&instance, position, Quaternion(), vec3(), 0, birth);
		p->scale = vec3(scale, scale, scale);
		p->colour = colour;
		return p;
	}
	// One step of the instance on one thread; the vertices of the whole buffer
	std::vector<Vertex> step(const float* camera, float dt = 0.01f) {
		instance.update(dt);
		instance.simulate(0, 1, dt, camera);
		RenderBuffer& buffer = instance.getBuffer(0);
		const Vertex* v = (const Vertex*)buffer.data;
		return std::vector<Vertex>(v, v + buffer.count * 2);
	}
};
}

// Four particles born out of order make one trail from the oldest to the newest; each pair lies
// across the trail at that point, half its width either side, and both ends close to a point
TEST(ParticleRenderer, RibbonsRunThroughEachTrailByBirth) {
	RibbonScene scene(1);
	const vec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}};
	const unsigned colours[4] = {0xff000010, 0xff000020, 0xff000030, 0xff000040};
	for(int i: {2, 0, 3, 1}) scene.spawn(0, points[i], 0.1f * (i + 1), 0.5f, colours[i]);
	// Seen down -z: across is the trail's direction turned in the screen plane
	std::vector<Vertex> v = scene.step(Matrix().m);
	ASSERT_EQ(v.size(), 8u);
	const vec3 across1 = vec3(1, -2, 0) / sqrtf(5), across2 = vec3(1, -2, 0) / sqrtf(5);
	const vec3 expected[8] = {points[0], points[0], points[1] - across1 * 0.5f, points[1] + across1 * 0.5f,
	                          points[2] - across2 * 0.5f, points[2] + across2 * 0.5f, points[3], points[3]};
	for(int i = 0; i < 8; ++i) {
		EXPECT_TRUE(nearVec(v[i].position, expected[i])) << i;
		EXPECT_NEAR(v[i].u, 0.1f * (i / 2 + 1), 1e-5f) << "along the trail by birth: " << i;
		EXPECT_EQ(v[i].v, (float)(i % 2)) << i;
		EXPECT_EQ(v[i].colour[0], colours[i / 2] & 0xff) << i;
	}

	// From a turned camera the strip still lies square to the view, and square to the trail
	base::Camera camera(60, 1, 0.1f, 100);
	camera.lookAt(vec3(-2, 6, 4), vec3(1, 0, 0), vec3(0, 1, 0));
	v = scene.step(camera.getTransform().m, 0);
	vec3 view = camera.getDirection();
	for(int i = 1; i < 3; ++i) {
		vec3 width = v[2 * i + 1].position - v[2 * i].position;
		EXPECT_NEAR(width.length(), 1, 1e-4f) << i;
		EXPECT_NEAR(width.dot(view), 0, 1e-4f) << i;
		EXPECT_NEAR(width.dot(points[i + 1] - points[i - 1]), 0, 1e-4f) << i;
	}
}

// Emitters sharing the strip each start a trail of their own, closed at both ends; coordinates
// along a trail count from the oldest whole second; a trail seen end on keeps its last direction
TEST(ParticleRenderer, RibbonsOfSeveralEmitters) {
	RibbonScene scene(2);
	scene.spawn(1, vec3(0, 5, 0), 3.5f, 1);
	scene.spawn(0, vec3(0, 0, 0), 2.25f, 1);
	scene.spawn(0, vec3(1, 0, 0), 2.5f, 1);
	scene.spawn(0, vec3(1, 0, -1), 2.75f, 1);
	scene.spawn(0, vec3(1, 0, -2), 3, 1);
	scene.spawn(1, vec3(0, 6, 0), 3.75f, 1);
	std::vector<Vertex> v = scene.step(Matrix().m);
	ASSERT_EQ(v.size(), 12u);
	EXPECT_NEAR(v[0].u, 0.25f, 1e-5f);
	EXPECT_NEAR(v[6].u, 1, 1e-5f);
	EXPECT_NEAR(v[8].u, 0.5f, 1e-5f) << "the second trail counts from its own oldest second";
	// The first trail turns from +x to -z, which runs along the view: its last direction holds
	EXPECT_TRUE(nearVec(v[3].position - v[2].position, vec3(0, -2, 0))) << "across +x is -y";
	EXPECT_TRUE(nearVec(v[5].position - v[4].position, vec3(0, -2, 0)));
	// Both ends of both trails are points: the triangles joining the trails have no area
	for(int i: {0, 6, 8, 10}) EXPECT_TRUE(nearVec(v[i].position, v[i + 1].position)) << i;
	EXPECT_TRUE(nearVec(v[8].position, vec3(0, 5, 0)));
}

// Only the emitter's owning thread writes its trail, and the whole of it; a pool too small to
// share goes whole to the thread its order picks
TEST(ParticleRenderer, RibbonsAreWrittenByOneThread) {
	RibbonScene small(1);
	for(int i = 0; i < 4; ++i) small.spawn(0, vec3((float)i, 0, 0), 1 + i * 0.1f, 1);
	std::vector<Vertex> whole = small.step(Matrix().m);
	RenderBuffer& smallBuffer = small.instance.getBuffer(0);
	memset(smallBuffer.data, 0xcd, smallBuffer.count * 48);
	small.instance.simulate(0, 2, 0, Matrix().m, 3);
	EXPECT_EQ((unsigned char)smallBuffer.data[0], 0xcd) << "order 3 of 2 threads is thread 1's";
	small.instance.simulate(1, 2, 0, Matrix().m, 3);
	EXPECT_EQ(memcmp(smallBuffer.data, whole.data(), 4 * 48), 0);

	RibbonScene scene(2);
	// A pool large enough for threads to share, which its emitters' limits can fill
	scene.system->setPoolSize(4096);
	for(Emitter* e: scene.system->getEmitters()) e->limit = 2048;
	scene.instance.rebuild();
	for(int i = 0; i < 5; ++i) scene.spawn(0, vec3((float)i, 0, 0), 1 + i * 0.1f, 1);
	for(int i = 0; i < 3; ++i) scene.spawn(1, vec3(0, (float)i, 0), 1 + i * 0.1f, 1);
	std::vector<Vertex> single = scene.step(Matrix().m);
	RenderBuffer& buffer = scene.instance.getBuffer(0);
	memset(buffer.data, 0xcd, buffer.count * 48);
	EXPECT_EQ(RenderData::ownerOf(0, 2), 0);
	EXPECT_EQ(RenderData::ownerOf(1, 2), 1);
	EXPECT_EQ(RenderData::ownerOf(3, 2), 1);
	scene.instance.simulate(1, 2, 0, Matrix().m);
	EXPECT_EQ((unsigned char)buffer.data[0], 0xcd) << "thread 1 of 2 leaves emitter 0 alone";
	EXPECT_EQ(memcmp(buffer.data + 5 * 48, single.data() + 10, 3 * 48), 0) << "and writes emitter 1 whole";
	scene.instance.simulate(0, 2, 0, Matrix().m);
	EXPECT_EQ(memcmp(buffer.data, single.data(), 8 * 48), 0);
}

// An emitter that adds a few particles a frame grows its vertex buffer a few times, not every
// frame, and never past what its pool can hold
TEST(ParticleRenderer, VertexBuffersGrowInFewSteps) {
	SystemHolder system;
	system->setPoolSize(2000);
	PointEmitter* e = new PointEmitter();
	e->rate = 180.f;
	e->limit = 2000;
	e->life = 1e6f;
	e->setRenderer(new SpriteRenderer());
	system->addEmitter(e);
	TestInstance instance(system);
	instance.start();
	const RenderBuffer& buffer = instance.getBuffer(0);
	const size_t block = buffer.renderer->getBlockSize();
	int grown = 0;
	size_t capacity = 0;
	for(int frame = 0; frame < 900; ++frame) {
		instance.update(1 / 60.f);
		if(buffer.capacity != capacity) ++grown;
		capacity = buffer.capacity;
		ASSERT_GE(capacity, buffer.count * block);
		ASSERT_LE(capacity, 2000 * block);
	}
	EXPECT_EQ(buffer.count, 2000u);
	EXPECT_LE(grown, 12);
}
