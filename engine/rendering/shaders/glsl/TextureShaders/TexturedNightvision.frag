// Night vision with a tight round vignette.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;

void main() {
  lowp vec4 c = texture2D(sampler, textureCoordOut);
  mediump vec3 s = vec3(0.39 * c.r + 0.35 * c.g + 0.27 * c.b,
                        0.77 * c.r + 0.67 * c.g + 0.53 * c.b,
                        0.18 * c.r + 0.17 * c.g + 0.13 * c.b);
  mediump float d = distance(textureCoordOut, vec2(0.5, 0.5));
  mediump float vignette = smoothstep(0.0, 1.0, (0.6 - d) / 0.2);
  gl_FragColor = vec4(vignette * s, 1.0);
}
