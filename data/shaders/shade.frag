#version 130
// The sun on a surface, for the objects and the islands alike; their fragment shaders declare it
uniform vec3 lightDirection;
uniform vec3 lightColour;
uniform vec3 ambient;
vec3 shade(vec3 base, vec3 normal) {
	vec3 n = normalize(normal);
	float facing = dot(n, -normalize(lightDirection));
	// Thin canvas and leaves let some sun through from behind
	float sun = max(facing, 0.0) + max(-facing, 0.0) * 0.3;
	// Light from the sky above and the sea below fills the shadows
	float sky = 0.6 + 0.4 * n.y;
	return base * (ambient * sky * 1.6 + lightColour * sun);
}
