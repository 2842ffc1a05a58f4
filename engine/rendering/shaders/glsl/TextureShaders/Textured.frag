// The plain filter: the texel unchanged.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  gl_FragColor = texture2D(sampler, textureCoordOut);
}
