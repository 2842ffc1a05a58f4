#ifndef CORVANE_ENGINE_GEOMETRY_PRIMITIVES_ANGLE_H_
#define CORVANE_ENGINE_GEOMETRY_PRIMITIVES_ANGLE_H_

namespace corvane {

// Brings both angles (radians) into [0, 2pi) and orders them for an arc of at most one
// turn: from a up to b (b may then exceed 2pi), or with `reverse` from a down to b (a may
// then exceed 2pi).
void NormalizeAngleRange(float& a, float& b, bool reverse);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_PRIMITIVES_ANGLE_H_
