/*
 * Looks after a drawable's transform, which is owned or borrowed, and its vertex array, which is
 * created on first binding. Binding a vertex or index buffer records it in that array, so a later
 * draw needs to bind just the array. Both buffer calls leave the array bound for the caller to
 * unbind, and custom attributes need the material set beforehand.
 */
#include <base/drawable.h>
#include <base/hardwarebuffer.h>
#include <base/material.h>
#include <base/shader.h>
#include <base/print.h>
#include <base/opengl.h>
#include <cstdint>
#include <cstdio>

using namespace base;

Drawable::Drawable()
	: m_visible(true), m_ownsTransform(true), m_transform(new Matrix), m_material(nullptr), m_userData(nullptr),
	  m_queue(0), m_vertexArray(0) {}

Drawable::~Drawable() {
	if(m_ownsTransform) delete m_transform;
	deleteVertexArray();
}

// A given matrix is borrowed, so it must outlive its use here. Null replaces a borrowed matrix
// with a fresh owned one and leaves an owned one as it is.
void Drawable::setTransform(Matrix* matrix) {
	if(matrix) {
		if(m_ownsTransform) delete m_transform;
		m_transform = matrix;
		m_ownsTransform = false;
	}
	else if(!m_ownsTransform) {
		m_transform = new Matrix;
		m_ownsTransform = true;
	}
}

void Drawable::deleteVertexArray() {
	if(!m_vertexArray) return;
	glDeleteVertexArrays(1, &m_vertexArray);
	m_vertexArray = 0;
}

void Drawable::bindVertexArray() {
	if(!m_vertexArray) glGenVertexArrays(1, &m_vertexArray);
	glBindVertexArray(m_vertexArray);
}

void Drawable::bindVertexBuffer(VertexBuffer* buffer) {
	if(!buffer) return;
	bindVertexArray();
	buffer->create();
	const int stride = (int)buffer->format.getStride();
	// Null with a buffer object bound: the attributes' offsets then go to GL as pointers, added as
	// integers since no offset may be added to a null pointer
	const uintptr_t base = (uintptr_t)buffer->bind();
	for(int i = 0; i < buffer->format.getAttributeCount(); ++i) {
		const VertexAttribute& a = buffer->format.getAttribute(i);
		int location = VertexAttribute::getLocation(a.semantic);
		// Custom attributes have no fixed location; theirs is looked up by name in the shader of
		// the material's first pass.
		if(a.semantic == VertexAttribute::CUSTOM) {
			Pass* pass = m_material ? m_material->getPass(0) : nullptr;
			if(!m_material) {
				printf("Error: Custom shader attributes can't be bound before material is set.\n");
				continue;
			}
			location = pass && pass->getShader() && a.name ? pass->getShader()->getAttributeLocation(a.name) : -1;
			if(location < 1) {
				print("Error: Custom shader attribute '%s' not found.\n", Name(a.name));
				continue;
			}
		}
		const int components = VertexFormat::getComponents(a.format);
		const unsigned type = VertexFormat::getGLType(a.format);
		glEnableVertexAttribArray(location);
		// The integer call hands bone indices to the shader as integers; glVertexAttribPointer
		// would convert them to floats.
		if(a.semantic == VertexAttribute::SKININDEX)
			glVertexAttribIPointer(location, components, type, stride, (const void*)(base + a.offset));
		else
			glVertexAttribPointer(location, components, type, VertexAttribute::isNormalised(a.format), stride, (const void*)(base + a.offset));
		if(a.divisor) glVertexAttribDivisor(location, a.divisor);
		GL_CHECK_ERROR;
	}
}

void Drawable::bindIndexBuffer(IndexBuffer* buffer) {
	if(!buffer) return;
	bindVertexArray();
	buffer->create();
	// GL keeps the index buffer binding in the bound vertex array, so the array has to be bound
	// first.
	buffer->bind();
}
