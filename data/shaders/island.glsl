#version 130
#pragma vertex_shader
in vec3 vertex;
in vec3 normal;
uniform mat4 transform;
uniform mat4 model;
out vec3 worldNormal;
out vec3 worldPosition;
out float height;
void main() {
	gl_Position = transform * vec4(vertex, 1.0);
	worldNormal = mat3(model) * normal;
	worldPosition = (model * vec4(vertex, 1.0)).xyz;
	height = vertex.y;
}

#pragma fragment_shader
in vec3 worldNormal;
in vec3 worldPosition;
in float height;
uniform sampler2D detailmap;
// The sun on the surface (shade.frag, linked beside this)
vec3 shade(vec3 base, vec3 normal);

out vec4 buf0;
void main() {
	vec3 n = normalize(worldNormal);
	float detail = texture(detailmap, worldPosition.xz * 0.07).r;
	float fine = texture(detailmap, worldPosition.xz * 0.45).r;
	vec3 seabed = vec3(0.50, 0.56, 0.46);
	vec3 sand = vec3(0.87, 0.79, 0.57);
	vec3 grass = mix(vec3(0.27, 0.50, 0.18), vec3(0.42, 0.58, 0.22), detail);
	vec3 forest = vec3(0.20, 0.38, 0.15);
	vec3 rock = mix(vec3(0.46, 0.43, 0.39), vec3(0.60, 0.57, 0.52), fine);
	vec3 colour = mix(seabed, sand, smoothstep(-0.6, 0.0, height));
	colour = mix(colour, grass, smoothstep(0.5 + detail * 0.6, 1.3 + detail * 0.6, height));
	colour = mix(colour, forest, smoothstep(6.0, 12.0, height + detail * 4.0) * 0.7);
	colour = mix(colour, rock, smoothstep(0.5, 0.32, n.y) * step(0.4, height));
	colour = mix(colour, rock, smoothstep(18.0, 26.0, height + fine * 3.0));
	colour *= 0.88 + 0.24 * fine;
	// The sea floor at the grid's edge fades to the colour of open water, so no edge shows through the sea
	vec3 openWater = vec3(0.25, 0.38, 0.50);
	buf0 = vec4(mix(openWater, shade(colour, n), smoothstep(-0.97, -0.5, height)), 1.0);
}
