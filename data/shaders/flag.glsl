#version 130
#pragma vertex_shader
in vec3 vertex;
in vec3 normal;
in vec2 texCoord;
uniform mat4 transform;
uniform mat4 model;
uniform float time;
out vec3 worldNormal;
out vec2 uv;
// The cloth ripples more the farther it is from the staff (its length runs along -z)
void main() {
	float along = -vertex.z;
	float wave = sin(time * 7.0 + along * 5.0) * 0.09 * along + sin(time * 11.0 + along * 9.0) * 0.02 * along;
	vec3 p = vec3(vertex.x + wave, vertex.y - along * along * 0.03, vertex.z);
	float slope = cos(time * 7.0 + along * 5.0) * 0.45 * along;
	gl_Position = transform * vec4(p, 1.0);
	worldNormal = mat3(model) * normalize(vec3(1.0, 0.0, slope));
	uv = texCoord;
}

#pragma fragment_shader
in vec3 worldNormal;
in vec2 uv;
uniform sampler2D diffusemap;
uniform vec3 lightDirection;
uniform vec3 lightColour;
uniform vec3 ambient;
out vec4 buf0;
void main() {
	vec4 base = texture(diffusemap, uv);
	// Cloth lets light through: both faces take the sun
	float sun = abs(dot(normalize(worldNormal), normalize(lightDirection))) * 0.8 + 0.2;
	buf0 = vec4(base.rgb * (ambient * 1.5 + lightColour * sun), base.a);
}
