// The texture coordinate comes from the position through `objToUV`.
uniform mat4 view;
uniform mat4 object;
uniform mat4 objToUV;
attribute vec4 position;
varying mediump vec2 textureCoordOut;

void main() {
  gl_Position = view * object * position;
  textureCoordOut = (objToUV * position).xy;
}
