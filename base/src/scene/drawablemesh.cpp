/*
 * Draws one mesh with a material, optionally skinned and instanced. Setting a mesh rebuilds the
 * vertex array from its vertex, skin and index buffers plus the instance buffer; drawing then
 * publishes the skin matrices, binds the material and issues the GL call. The skeleton's bone map
 * is built against the mesh held at that moment, so the mesh has to be set first.
 */
#include <base/drawablemesh.h>
#include <base/autovariablesource.h>
#include <base/hardwarebuffer.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/renderstate.h>
#include <base/shader.h>
#include <base/skeleton.h>
#include <base/opengl.h>
#include <vector>

using namespace base;

namespace {
constexpr int IDENTITY_BONES = 100;
const unsigned primitiveModes[] = { GL_TRIANGLES, GL_QUADS, GL_LINES, GL_POINTS, GL_TRIANGLE_STRIP, GL_LINE_STRIP };
}

DrawableMesh::DrawableMesh(Mesh* mesh, Material* material, unsigned queue)
	: m_mesh(nullptr), m_skeleton(nullptr), m_boneMap(nullptr), m_instances(1), m_instanceBuffer(nullptr) {
	// Stored before setMesh, because binding custom attributes looks up the material's shader.
	m_material = material;
	setQueue(queue);
	if(mesh) setMesh(mesh);
}

DrawableMesh::~DrawableMesh() {
	if(m_instanceBuffer && m_instanceBuffer->release() <= 0) delete m_instanceBuffer;
	delete[] m_boneMap;
}

void DrawableMesh::setMesh(Mesh* mesh) {
	m_mesh = mesh;
	// Starting from a new array keeps attributes enabled for the former mesh from lingering.
	deleteVertexArray();
	if(!mesh) return;
	bindVertexBuffer(mesh->getVertexBuffer());
	bindVertexBuffer(mesh->getSkinBuffer());
	bindIndexBuffer(mesh->getIndexBuffer());
	bindVertexBuffer(m_instanceBuffer);
	// Later buffer work must not land in this vertex array
	glBindVertexArray(0);
}

void DrawableMesh::setSkeleton(Skeleton* skeleton) {
	delete[] m_boneMap;
	m_boneMap = nullptr;
	m_skeleton = nullptr;
	if(skeleton && m_mesh && m_mesh->getSkinBoneCount() > 0) {
		m_skeleton = skeleton;
		m_boneMap = createSkinBoneMap(skeleton, m_mesh);
	}
}

void DrawableMesh::setInstanceBuffer(VertexBuffer* buffer) {
	// Without this return, releasing the last reference would delete the very buffer about to be
	// stored.
	if(buffer == m_instanceBuffer) return;
	if(m_instanceBuffer && m_instanceBuffer->release() <= 0) delete m_instanceBuffer;
	m_instanceBuffer = buffer;
	if(!buffer) return;
	buffer->addReference();
	bindVertexBuffer(buffer);
	glBindVertexArray(0);
}

void DrawableMesh::updateBounds() {
	if(!m_mesh) return;
	const BoundingBox& box = m_mesh->getBounds();
	BoundingBox bounds;
	bounds.reset();
	// The bits of i choose the corner: 5 is binary 101, giving max x, min y, max z. All eight are
	// needed since rotation can make any corner the extreme one.
	for(int i = 0; i < 8; ++i) {
		const vec3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
		bounds.addPoint(*m_transform * corner);
	}
	m_boundsMin = bounds.min;
	m_boundsMax = bounds.max;
}

void DrawableMesh::draw(RenderState& state) {
	if(!m_vertexArray || !m_mesh) return;
	GL_CHECK_ERROR;
	AutoVariableSource* source = state.getAutoVariables();
	const int skinBones = m_mesh->getSkinBoneCount();
	// The matrices go into the variable source before the material is bound, since Pass::bind
	// uploads variables from that source.
	if(m_skeleton && m_skeleton->getSkinMatrices()) {
		source->setSkinMatrices(skinBones, m_skeleton->getSkinMatrices(), m_boneMap);
	}
	else if(skinBones > 0) {
		// The bind pose, for any number of bones
		static std::vector<Matrix> identities(IDENTITY_BONES);
		// The list is shared by all draws and never shrinks: a mesh with 120 bones grows it from
		// 100 to 120.
		if((int)identities.size() < skinBones) identities.resize(skinBones);
		source->setSkinMatrices(skinBones, identities.data());
	}
	else source->setSkinMatrices(0, nullptr);
	state.bindMaterial(m_material);
	GL_CHECK_ERROR;
	Shader* shader = Shader::getCurrent();
	if(!shader || !shader->isCompiled()) return;
	bindVertexArray();
	GL_CHECK_ERROR;
	const int primitive = m_mesh->getPrimitive();
	// The mesh's primitive number indexes the table, so its order matters; numbers outside 0 to 5
	// draw as triangles.
	const unsigned mode = primitive >= 0 && primitive < 6 ? primitiveModes[primitive] : GL_TRIANGLES;
	IndexBuffer* indices = m_mesh->getIndexBuffer();
	const int instances = (int)m_instances;
	if(!indices) {
		if(instances > 1) glDrawArraysInstanced(mode, 0, m_mesh->getVertexCount(), instances);
		else glDrawArrays(mode, 0, m_mesh->getVertexCount());
	}
	else {
		const void* offset = indices->bind();
		// An instance count of 0 or 1 takes the plain call and draws the mesh once.
		if(instances > 1) glDrawElementsInstanced(mode, m_mesh->getIndexCount(), indices->getGLType(), offset, instances);
		else glDrawElements(mode, m_mesh->getIndexCount(), indices->getGLType(), offset);
	}
	GL_CHECK_ERROR;
}
