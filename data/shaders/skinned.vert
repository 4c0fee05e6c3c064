#version 130
in vec3 vertex;
in vec3 normal;
in vec2 texCoord;
in vec4 indices;
in vec4 weights;
uniform mat4 transform;
uniform mat4 model;
uniform mat4 skinMatrices[64];
out vec3 worldNormal;
out vec2 uv;
void main() {
	mat4 skin = skinMatrices[int(indices.x)] * weights.x + skinMatrices[int(indices.y)] * weights.y
		+ skinMatrices[int(indices.z)] * weights.z + skinMatrices[int(indices.w)] * weights.w;
	gl_Position = transform * (skin * vec4(vertex, 1.0));
	worldNormal = mat3(model) * mat3(skin) * normal;
	uv = texCoord;
}
