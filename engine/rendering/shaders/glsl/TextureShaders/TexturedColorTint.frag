// The texel times the tint, channel by channel.
uniform sampler2D sampler;
varying mediump vec2 textureCoordOut;
varying lowp vec4 colorFilterOut;

void main() {
  gl_FragColor = texture2D(sampler, textureCoordOut) * colorFilterOut;
}
