#version 130
#pragma vertex_shader
// Sprites arrive in world space; the colour bytes lie in memory as blue, green, red, alpha
in vec3 vertex;
in vec2 texCoord;
in vec4 colour;
uniform mat4 transform;
out vec2 uv;
out vec4 tint;
void main() {
	gl_Position = transform * vec4(vertex, 1.0);
	uv = texCoord;
	tint = colour.zyxw;
}

#pragma fragment_shader
in vec2 uv;
in vec4 tint;
uniform sampler2D diffusemap;
out vec4 buf0;
void main() {
	buf0 = texture(diffusemap, uv) * tint;
}
