#version 130
// Full-screen quad of the compositor: positions already in clip space
in vec2 vertex;
in vec2 texCoord;
out vec2 uv;
void main() {
	gl_Position = vec4(vertex, 0.0, 1.0);
	uv = texCoord;
}
