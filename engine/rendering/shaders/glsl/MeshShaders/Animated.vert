// Moves each vertex and blends its colour from the start to the end values over the
// vertex's own timings; `time` is seconds since the mesh's start time.
uniform mat4 view;
uniform mat4 object;
uniform float time;
attribute vec4 positionFrom;
attribute vec4 positionTo;
attribute vec2 positionTimings;
attribute vec4 sourceColorFrom;
attribute vec4 sourceColorTo;
attribute vec2 sourceColorTimings;
varying lowp vec4 destcolor;

void main() {
  float c = clamp((time - sourceColorTimings.x) / (sourceColorTimings.y - sourceColorTimings.x),
                  0.0, 1.0);
  destcolor = mix(sourceColorFrom, sourceColorTo, c);
  float p = clamp((time - positionTimings.x) / (positionTimings.y - positionTimings.x), 0.0, 1.0);
  gl_Position = view * object * mix(positionFrom, positionTo, p);
}
