// World-space quad with texture coordinates.
uniform mat4 view;
attribute vec4 position;
attribute vec2 textureCoord;
varying mediump vec2 textureCoordOut;

void main() {
  gl_Position = view * position;
  textureCoordOut = textureCoord;
}
