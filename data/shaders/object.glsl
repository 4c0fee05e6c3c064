#version 130
#pragma vertex_shader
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

#pragma fragment_shader
// Diffuse map under the sun, with a faint haze far from the camera
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
uniform sampler2D diffusemap;
uniform vec3 cameraPosition;
// The sun on the surface (shade.frag, linked beside this)
vec3 shade(vec3 base, vec3 normal);

out vec4 buf0;
void main() {
	vec4 base = texture(diffusemap, uv);
	vec3 n = gl_FrontFacing ? worldNormal : -worldNormal;
	vec3 colour = shade(base.rgb, n);
	float haze = clamp(length(worldPosition - cameraPosition) / 260.0, 0.0, 1.0);
	buf0 = vec4(mix(colour, vec3(0.62, 0.74, 0.84), haze * haze * 0.6), base.a);
}
