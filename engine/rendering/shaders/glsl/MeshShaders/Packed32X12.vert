// x12y12: one float holds (x * 4096 + y) / 2^24, x and y integers in 0..4095.
uniform mat4 view;
uniform mat4 object;
uniform lowp vec4 sourcecolor;
attribute highp float pkdata;
varying lowp vec4 destcolor;

void main() {
  highp float x = floor(fract(pkdata) * 4096.0);
  highp float y = fract(pkdata * 4096.0) * 4096.0;
  gl_Position = view * object * vec4(x, y, 1.0, 1.0);
  destcolor = sourcecolor;
}
