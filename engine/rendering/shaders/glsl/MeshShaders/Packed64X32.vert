// x32y32: the position as two plain floats; one colour for the whole mesh.
uniform mat4 view;
uniform mat4 object;
uniform lowp vec4 sourcecolor;
attribute vec2 pkdata;
varying lowp vec4 destcolor;

void main() {
  gl_Position = view * object * vec4(pkdata.x, pkdata.y, 1.0, 1.0);
  destcolor = sourcecolor;
}
