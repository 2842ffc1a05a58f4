// Motion blur along the way from texCoordFrom to texCoordTo.
uniform mat4 view;
attribute vec4 position;
attribute vec2 texCoordFrom;
attribute vec2 texCoordTo;
varying mediump vec2 texCoordFromOut;
varying mediump vec2 texCoordToOut;

void main() {
  gl_Position = view * position;
  texCoordFromOut = texCoordFrom;
  texCoordToOut = texCoordTo;
}
