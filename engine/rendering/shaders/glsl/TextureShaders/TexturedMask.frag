// Every covered texel takes the mask colour.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;
varying lowp vec4 colorFilterOut;

void main() {
  lowp vec4 c = texture2D(sampler, textureCoordOut);
  if (c.a > 0.0) {
    c = colorFilterOut;
  }
  gl_FragColor = c;
}
