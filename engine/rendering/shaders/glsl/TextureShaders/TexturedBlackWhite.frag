// Black and white: a smoothed luminance.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  lowp vec4 c = texture2D(sampler, textureCoordOut);
  mediump float l = smoothstep(0.0, 1.0, 0.3 * c.r + 0.6 * c.g + 0.1 * c.b);
  gl_FragColor = vec4(l, l, l, 1.0);
}
