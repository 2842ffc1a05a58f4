#ifndef CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_MOTION_FEATURES_H_
#define CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_MOTION_FEATURES_H_

namespace corvane {
namespace input {

// Normalisation around the motion network: a feature is (value - mean) / deviation, a
// decoded offset is output * deviation + mean. dx and dy are fractions of the screen's
// width and height, dt is in seconds.
namespace motion_features {
inline constexpr float kDxMean = -1.2385753e-05f;
inline constexpr float kDxDev = 0.005260894f;
inline constexpr float kDyMean = 0.00028404768f;
inline constexpr float kDyDev = 0.0052692387f;
inline constexpr float kDtMean = 0.011618439f;
inline constexpr float kDtDev = 0.012765308f;
// Seconds between predicted steps, and the smallest time between used samples.
inline constexpr double kStepSeconds = 0.01;
}  // namespace motion_features

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_MOTION_FEATURES_H_
