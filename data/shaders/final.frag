#version 130
// Last step of the frame: the scene image with its corners gently darkened
in vec2 uv;
uniform sampler2D image;
uniform float vignette;
out vec4 buf0;
void main() {
	vec4 colour = texture(image, uv);
	float edge = smoothstep(0.5, 1.0, length(uv - vec2(0.5)) * 1.41421356);
	buf0 = vec4(colour.rgb * (1.0 - vignette * edge), colour.a);
}
