// Uncompressed textured vertices: position, opacity and texture coordinate.
uniform mat4 view;
uniform mat4 object;
attribute vec2 position;
attribute float opacity;
attribute vec2 textureCoord;
varying lowp float opacityOut;
varying mediump vec2 textureCoordOut;

void main() {
  gl_Position = view * object * vec4(position.x, position.y, 1.0, 1.0);
  opacityOut = opacity;
  textureCoordOut = textureCoord;
}
