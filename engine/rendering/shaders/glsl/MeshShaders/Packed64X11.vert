// x11a7r6y11g7b6: the first float holds (x * 2^13 + a7 * 2^6 + r6) / 2^24, the second
// (y * 2^13 + g7 * 2^6 + b6) / 2^24.
uniform mat4 view;
uniform mat4 object;
attribute highp vec2 pkdata;
varying lowp vec4 destcolor;

void main() {
  highp vec2 coord = floor(fract(pkdata) * 2048.0);
  highp vec2 seven = floor(fract(pkdata * 2048.0) * 128.0) / 127.0;
  highp vec2 six = floor(fract(pkdata * 262144.0) * 64.0) / 63.0;
  destcolor = vec4(six.x, seven.y, six.y, seven.x);
  gl_Position = view * object * vec4(coord.x, coord.y, 1.0, 1.0);
}
