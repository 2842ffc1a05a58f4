// The texel scaled by the vertex opacity, all four channels.
uniform sampler2D sampler;
varying lowp float opacityOut;
varying mediump vec2 textureCoordOut;

void main() {
  gl_FragColor = opacityOut * texture2D(sampler, textureCoordOut);
}
