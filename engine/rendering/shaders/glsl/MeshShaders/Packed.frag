// The interpolated, already premultiplied colour.
varying lowp vec4 destcolor;

void main() {
  gl_FragColor = destcolor;
}
