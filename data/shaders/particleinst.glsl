#version 130
#pragma vertex_shader
// One mesh per particle: each instance is placed, scaled, turned and tinted by its own record
in vec3 vertex;
in vec3 normal;
in vec2 texCoord;
in vec3 loc;
in vec3 scale;
in vec4 rot;	// w, x, y, z
in vec4 col;	// blue, green, red, alpha as the bytes lie
uniform mat4 transform;
out vec3 worldNormal;
out vec2 uv;
out vec4 tint;

vec3 turn(vec4 q, vec3 v) {
	vec3 axis = q.yzw;
	return v + 2.0 * cross(axis, cross(axis, v) + q.x * v);
}

void main() {
	vec4 q = rot / max(length(rot), 1e-6);
	vec3 world = loc + turn(q, vertex * scale);
	gl_Position = transform * vec4(world, 1.0);
	worldNormal = turn(q, normal);
	uv = texCoord;
	tint = col.zyxw;
}

#pragma fragment_shader
in vec3 worldNormal;
in vec2 uv;
in vec4 tint;
uniform sampler2D diffusemap;
uniform vec3 lightDirection;
uniform vec3 lightColour;
uniform vec3 ambient;
out vec4 buf0;
void main() {
	float light = max(dot(normalize(worldNormal), -normalize(lightDirection)), 0.0);
	vec4 base = texture(diffusemap, uv) * tint;
	buf0 = vec4(base.rgb * (ambient + lightColour * light), base.a);
}
