// x12y12 positions; the texture coordinate comes from the world position through
// `objToUV` (an eraser showing the page's background image).
uniform mat4 view;
uniform mat4 object;
uniform mat4 objToUV;
attribute highp float pkdata;
varying mediump vec2 textureCoordOut;

void main() {
  highp float x = floor(fract(pkdata) * 4096.0);
  highp float y = fract(pkdata * 4096.0) * 4096.0;
  vec4 p = vec4(x, y, 1.0, 1.0);
  gl_Position = view * object * p;
  textureCoordOut = (objToUV * p).xy;
}
