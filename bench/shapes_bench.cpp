/*
 * Times building an icosphere and a grid, and merging many placed copies of one capsule. The
 * generator cases make and free a whole shape per iteration, so allocation counts; the merge case
 * fills its combiner once and times repeated builds into one target.
 */
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/meshcombiner.h>
#include <base/shapes.h>
#include <benchmark/benchmark.h>

using namespace base;

// Shape generation without the GPU upload, and merging a forest of small meshes.

namespace {
void IcosphereGenerate(benchmark::State& state) {
	for(auto _ : state) {
		ShapeData shape = generateIcosphere(1, 6);
		benchmark::DoNotOptimize(shape.vertices.data());
	}
}
BENCHMARK(IcosphereGenerate)->Unit(benchmark::kMillisecond);

void GridGenerate(benchmark::State& state) {
	for(auto _ : state) {
		ShapeData shape = generateGrid(vec2(400, 400), 128);
		benchmark::DoNotOptimize(shape.vertices.data());
	}
}
BENCHMARK(GridGenerate)->Unit(benchmark::kMicrosecond);

/// 700 instances of a 100-vertex, 180-triangle mesh rotated about the vertical axis.
void MeshCombinerBuild(benchmark::State& state) {
	ShapeData shape = generateCapsule(1, 1, 9, 8);
	VertexBuffer* vb = new VertexBuffer();
	vb->format.add(VertexAttribute::VERTEX, VertexAttribute::FLOAT3);
	vb->format.add(VertexAttribute::NORMAL, VertexAttribute::FLOAT3);
	vb->format.add(VertexAttribute::TANGENT, VertexAttribute::FLOAT3);
	vb->format.add(VertexAttribute::TEXCOORD, VertexAttribute::FLOAT2);
	// The stride of 44 is the sum of the attributes above: three of 12 bytes and one of 8. It must
	// change with the format.
	vb->copyData(shape.vertices.data(), 100, 44);
	IndexBuffer* ib = new IndexBuffer();
	ib->copyData(shape.indices.data(), shape.indices.size() * 2);
	Mesh* mesh = new Mesh();
	mesh->setVertexBuffer(vb);
	mesh->setIndexBuffer(ib);
	mesh->addReference();
	MeshCombiner combiner;
	// Copies stand in rows of 30: number 31 is at x 1, z 1, and the last, 699, at x 9, z 23.
	for(int i = 0; i < 700; ++i) combiner.add(mesh, vec3((float)(i % 30), 0, (float)(i / 30)), Quaternion(vec3(0, 1, 0), i * 0.1f));
	Mesh* target = new Mesh();
	target->addReference();
	for(auto _ : state) {
		combiner.build(target);
		benchmark::DoNotOptimize(target->getVertexBuffer()->getData());
	}
	target->release();
	mesh->release();
}
BENCHMARK(MeshCombinerBuild)->Unit(benchmark::kMicrosecond);
}
