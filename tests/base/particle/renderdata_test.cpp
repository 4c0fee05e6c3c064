#include "particlehelpers.h"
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
		{&ribbon, RenderData::TRIANGLE_STRIP, 2, 0}, {&instances, RenderData::INSTANCES, 1, 44},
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
	// Nothing to write, and nothing is written
	char guard[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	Particle p;
	ribbon.writeParticle(guard, p, Matrix().m);
	EXPECT_EQ(guard[0], 1);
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
