#version 130
#pragma vertex_shader
in vec3 vertex;
in vec3 normal;
in vec2 texCoord;
uniform mat4 transform;
uniform mat4 model;
out vec3 worldNormal;
out vec2 uv;
void main() {
	gl_Position = transform * vec4(vertex, 1.0);
	worldNormal = mat3(model) * normal;
	uv = texCoord;
}

#pragma fragment_shader
in vec3 worldNormal;
in vec2 uv;
uniform sampler2D diffuseMap;
uniform vec4 colour;
uniform vec3 lightDirection;
uniform vec3 lightColour;
uniform vec3 ambient;
out vec4 buf0;
void main() {
	float light = max(dot(normalize(worldNormal), -normalize(lightDirection)), 0.0);
	vec4 base = texture(diffuseMap, uv) * colour;
	buf0 = vec4(base.rgb * (ambient + lightColour * light), base.a);
}
