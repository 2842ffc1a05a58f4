// Raised contrast with dark tones pushed down.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  mediump vec4 c = texture2D(sampler, textureCoordOut);
  mediump vec4 reduction = clamp(vec4(0.25, 0.25, 0.25, 1.0) - c, 0.0, 1.0);
  gl_FragColor = smoothstep(0.0, 1.0, (c + 0.15) / 1.2) - reduction;
}
