// Six weighted samples along the blur, the last at texCoordToOut itself.
uniform sampler2D sampler;
varying mediump vec2 texCoordFromOut;
varying mediump vec2 texCoordToOut;

void main() {
  mediump vec4 sum = 0.05 * texture2D(sampler, mix(texCoordFromOut, texCoordToOut, 0.5));
  sum += 0.10 * texture2D(sampler, mix(texCoordFromOut, texCoordToOut, 0.6));
  sum += 0.15 * texture2D(sampler, mix(texCoordFromOut, texCoordToOut, 0.7));
  sum += 0.15 * texture2D(sampler, mix(texCoordFromOut, texCoordToOut, 0.8));
  sum += 0.20 * texture2D(sampler, mix(texCoordFromOut, texCoordToOut, 0.9));
  sum += 0.35 * texture2D(sampler, texCoordToOut);
  gl_FragColor = sum;
}
