#pragma once
// Shared pieces of the rendering tests: flat-colour materials, a triangle drawable and
// GL call counters hooked into the engine's function table.

#include "glfixture.h"
#include <base/autovariablesource.h>
#include <base/camera.h>
#include <base/drawable.h>
#include <base/framebuffer.h>
#include <base/hardwarebuffer.h>
#include <base/material.h>
#include <base/renderstate.h>
#include <base/shader.h>
#include <vector>

namespace render_test {

/// Program of a position moved by "transform" and a flat "colour"
inline base::Shader* flatShader() {
	return base::Shader::createInternal(
		"#version 130\nin vec4 vertex;\nuniform mat4 transform;\nvoid main() { gl_Position = transform * vertex; }\n",
		"#version 130\nuniform vec4 colour;\nout vec4 fragment;\nvoid main() { fragment = colour; }\n");
}

inline void setupPass(base::Pass* pass, base::Shader* shader, float r, float g, float b) {
	pass->setShader(shader);
	pass->getVariables().setAuto("transform", base::AUTO_MODELVIEWPROJECTION_MATRIX);
	pass->getVariables().setVec4("colour", r, g, b, 1);
	pass->state.cullMode = base::DrawState::CULL_NONE;
	pass->compile();
}

/// Triangle around the origin of its transform, 8 units across, drawn through its material
struct Triangle : base::Drawable {
	base::VertexBuffer buffer;
	bool bound = false;
	Triangle() {
		static float corners[] = { -4, -4, 0, 4, -4, 0, 0, 4, 0 };
		buffer.setData(corners, 3, 12, false);
		buffer.format.add(base::VertexAttribute::VERTEX, base::VertexAttribute::FLOAT3);
	}
	~Triangle() { buffer.destroyBuffer(); }
	void draw(base::RenderState& state) override {
		if(!bound) bindVertexBuffer(&buffer);
		bound = true;
		state.bindMaterial(m_material);
		bindVertexArray();
		glDrawArrays(GL_TRIANGLES, 0, 3);
		glBindVertexArray(0);
	}
};

/// Counts calls of one entry point of the function table while alive
template<class F, F* slot> struct CallCounter {
	static int& count() { static int n = 0; return n; }
	static F& original() { static F f = nullptr; return f; }
	template<class... A> static void hook(A... a) { ++count(); original()(a...); }
	CallCounter() { count() = 0; original() = *slot; *slot = &hook; }
	~CallCounter() { *slot = original(); }
	int calls() const { return count(); }
};

}
