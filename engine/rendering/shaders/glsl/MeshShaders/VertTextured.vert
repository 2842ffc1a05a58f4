// Per-vertex texture coordinates.
uniform mat4 view;
uniform mat4 object;
attribute vec4 position;
attribute vec2 textureCoords;
varying mediump vec2 textureCoordOut;

void main() {
  gl_Position = view * object * position;
  textureCoordOut = textureCoords;
}
