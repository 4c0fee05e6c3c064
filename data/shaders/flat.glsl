#version 130
#pragma vertex_shader
in vec3 vertex;
uniform mat4 transform;
void main() {
	gl_Position = transform * vec4(vertex, 1.0);
}

#pragma fragment_shader
uniform vec4 colour;
out vec4 buf0;
void main() {
	buf0 = colour;
}
