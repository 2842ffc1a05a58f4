// Warm tint with a square vignette.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  lowp vec4 c = texture2D(sampler, textureCoordOut);
  mediump float d = max(abs(textureCoordOut.x - 0.5), abs(textureCoordOut.y - 0.5));
  mediump float vignette = smoothstep(0.0, 1.0, (0.7 - d) / 0.45);
  mediump vec4 warm = c + vec4(0.2, 0.07, 0.02, 0.0);
  gl_FragColor = vec4(clamp(vignette * warm.rgb, 0.0, 1.0), 1.0);
}
