// Per-vertex colour.
uniform mat4 view;
uniform mat4 object;
attribute vec4 position;
attribute vec4 sourcecolor;
varying lowp vec4 destcolor;

void main() {
  gl_Position = view * object * position;
  destcolor = sourcecolor;
}
