// The texel at the interpolated texture coordinate.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  gl_FragColor = texture2D(sampler, textureCoordOut);
}
