// Texture coordinates and a colour per vertex.
uniform mat4 proj;
attribute vec2 position;
attribute vec2 textureCoords;
attribute vec4 sourcecolor;
varying mediump vec2 textureCoordOut;
varying lowp vec4 destcolor;

void main() {
  textureCoordOut = textureCoords;
  destcolor = sourcecolor;
  gl_Position = proj * vec4(position.x, position.y, 0.0, 1.0);
}
