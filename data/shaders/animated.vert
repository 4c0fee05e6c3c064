#version 130
// Four bone influences; unused ones carry weight 0
in vec3 vertex;
in vec3 normal;
in vec2 texCoord;
in vec4 indices;
in vec4 weights;
uniform mat4 transform;
uniform mat4 model;
uniform mat4 skinMatrices[64];
out vec3 worldNormal;
out vec3 worldPosition;
out vec2 uv;
void main() {
	mat4 skin = skinMatrices[int(indices.x)] * weights.x + skinMatrices[int(indices.y)] * weights.y
		+ skinMatrices[int(indices.z)] * weights.z + skinMatrices[int(indices.w)] * weights.w;
	vec4 position = skin * vec4(vertex, 1.0);
	gl_Position = transform * position;
	worldNormal = mat3(model) * mat3(skin) * normal;
	worldPosition = (model * position).xyz;
	uv = texCoord;
}
