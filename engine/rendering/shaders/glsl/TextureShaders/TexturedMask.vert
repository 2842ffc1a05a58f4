// World-space quad with texture coordinates and a tint colour.
uniform mat4 view;
attribute vec4 position;
attribute vec2 textureCoord;
attribute vec4 colorFilter;
varying mediump vec2 textureCoordOut;
varying lowp vec4 colorFilterOut;

void main() {
  gl_Position = view * position;
  textureCoordOut = textureCoord;
  colorFilterOut = colorFilter;
}
