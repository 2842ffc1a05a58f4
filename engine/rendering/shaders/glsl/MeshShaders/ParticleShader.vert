// Particles repeat their flight and their colour ramp with the periods of their
// timings; gravity pulls them down.
uniform mat4 view;
uniform mat4 object;
uniform float time;
attribute vec4 position;
attribute vec2 velocity;
attribute vec2 positionTimings;
attribute vec4 sourceColorFrom;
attribute vec4 sourceColorTo;
attribute vec2 sourceColorTimings;
varying lowp vec4 destcolor;

void main() {
  float g = -450.0;
  float colorPeriod = sourceColorTimings.y - sourceColorTimings.x;
  float m = mod(time - sourceColorTimings.x, colorPeriod);
  destcolor = mix(sourceColorFrom, sourceColorTo, clamp(m / colorPeriod, 0.0, 1.0));
  float t = mod(time - positionTimings.x, positionTimings.y - positionTimings.x);
  vec4 w = object * position;
  w.x = velocity.x * t + w.x;
  w.y = g * t * t + velocity.y * t + w.y;
  gl_Position = view * w;
}
