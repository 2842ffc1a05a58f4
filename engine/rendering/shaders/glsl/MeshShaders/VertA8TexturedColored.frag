// An alpha-only texture tinted by a straight (not premultiplied) colour.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;
varying lowp vec4 destcolor;

void main() {
  lowp float a = texture2D(sampler, textureCoordOut).a * destcolor.a;
  gl_FragColor = vec4(destcolor.rgb * a, a);
}
