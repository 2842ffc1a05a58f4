// Per-channel tone curves.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  mediump vec4 c = texture2D(sampler, textureCoordOut);
  mediump float r = -0.6 * c.r * c.r * c.r + 0.565 * c.r * c.r + 1.07 * c.r - 0.054;
  mediump float g = -0.132 * c.g * c.g * c.g - 0.325 * c.g * c.g + 1.516 * c.g - 0.071;
  mediump float b = 0.62 * c.b * c.b * c.b - 1.257 * c.b * c.b + 1.623 * c.b + 0.015;
  gl_FragColor = vec4(r, g, b, 1.0);
}
