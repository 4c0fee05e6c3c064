#version 130
#pragma vertex_shader
in vec3 vertex;
uniform mat4 transform;
uniform mat4 model;
uniform float time;
out vec3 worldPosition;
out vec3 waveNormal;
out vec4 screenPosition;
// A few long swells crossing; the slopes give the normal
vec3 swell(vec2 p, vec2 direction, float length, float amplitude, float speed) {
	float k = 6.2831853 / length;
	float phase = dot(p, direction) * k + time * speed;
	return vec3(amplitude * sin(phase), amplitude * k * cos(phase) * direction);
}
void main() {
	vec4 world = model * vec4(vertex, 1.0);
	vec3 a = swell(world.xz, normalize(vec2(1.0, 0.3)), 14.0, 0.09, 1.3);
	vec3 b = swell(world.xz, normalize(vec2(-0.4, 1.0)), 9.0, 0.06, 1.7);
	vec3 c = swell(world.xz, normalize(vec2(0.8, -0.7)), 5.0, 0.03, 2.3);
	float h = a.x + b.x + c.x;
	vec2 slope = a.yz + b.yz + c.yz;
	worldPosition = vec3(world.x, world.y + h, world.z);
	waveNormal = normalize(vec3(-slope.x, 1.0, -slope.y));
	gl_Position = transform * vec4(vertex.x, vertex.y + h, vertex.z, 1.0);
	screenPosition = gl_Position;
}

#pragma fragment_shader
in vec3 worldPosition;
in vec3 waveNormal;
in vec4 screenPosition;
uniform sampler2D detailmap;
uniform sampler2D reflection;
uniform float time;
uniform vec3 cameraPosition;
uniform vec3 lightDirection;
uniform vec3 lightColour;
uniform vec3 ambient;
out vec4 buf0;
void main() {
	// Ripples from the detail map drifting two ways
	float r1 = texture(detailmap, worldPosition.xz * 0.11 + vec2(time * 0.013, time * 0.007)).r;
	float r2 = texture(detailmap, worldPosition.xz * 0.17 - vec2(time * 0.009, -time * 0.011)).r;
	vec3 n = normalize(waveNormal + vec3(r1 - 0.5, 0.0, r2 - 0.5) * 0.35);
	vec3 view = normalize(cameraPosition - worldPosition);
	float facing = max(dot(n, view), 0.0);
	float fresnel = pow(1.0 - facing, 4.0);
	// The reflection camera's picture is the view's mirror image turned left to right; the ripples
	// bend it. Its alpha tells a mirrored ship or island (1) from open sky (0).
	vec2 screen = screenPosition.xy / screenPosition.w * 0.5 + 0.5;
	vec2 bent = vec2(1.0 - screen.x, screen.y) + vec2(-n.x, n.z) * 0.06;
	vec4 mirrored = texture(reflection, clamp(bent, vec2(0.002), vec2(0.998)));
	vec3 deep = vec3(0.03, 0.20, 0.32);
	vec3 shallow = vec3(0.10, 0.45, 0.52);
	vec3 colour = mix(deep, shallow, 0.35 + 0.3 * n.y * r1);
	colour = colour * (ambient * 1.4 + lightColour * 0.55) + mirrored.rgb * fresnel * 0.7;
	// Mirrored objects show plainly even looking down, darkened by the water
	float image = mirrored.a * (0.5 + 0.4 * pow(1.0 - facing, 2.0));
	colour = mix(colour, mirrored.rgb * 0.8, image);
	vec3 sun = -normalize(lightDirection);
	float glint = pow(max(dot(reflect(-view, n), sun), 0.0), 120.0);
	colour += lightColour * glint * 1.4;
	float alpha = clamp(0.72 + fresnel * 0.3, 0.0, 0.95);
	buf0 = vec4(colour, mix(alpha, 0.95, mirrored.a));
}
