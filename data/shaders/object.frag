#version 130
// Diffuse map under the sun, with a faint haze far from the camera
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
uniform sampler2D diffusemap;
uniform vec3 cameraPosition;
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

out vec4 buf0;
void main() {
	vec4 base = texture(diffusemap, uv);
	vec3 n = gl_FrontFacing ? worldNormal : -worldNormal;
	vec3 colour = shade(base.rgb, n);
	float haze = clamp(length(worldPosition - cameraPosition) / 260.0, 0.0, 1.0);
	buf0 = vec4(mix(colour, vec3(0.62, 0.74, 0.84), haze * haze * 0.6), base.a);
}
