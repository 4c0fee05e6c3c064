#version 130
in vec3 vertex;
in vec3 normal;
in vec2 texCoord;
uniform mat4 transform;
uniform mat4 model;
out vec3 worldNormal;
out vec3 worldPosition;
out vec2 uv;
void main() {
	gl_Position = transform * vec4(vertex, 1.0);
	worldNormal = mat3(model) * normal;
	worldPosition = (model * vec4(vertex, 1.0)).xyz;
	uv = texCoord;
}
