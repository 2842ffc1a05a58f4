#ifndef CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_MODEL_FACTORY_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_MODEL_FACTORY_H_

#include <memory>

#include "engine/geometry/line/tip/tip_model.h"

namespace corvane {

// A new model for tip type 1 (round), 2 (square) or 3 (chisel, reset). Any other
// type is a broken invariant and ends the process.
std::unique_ptr<TipModel> CreateTipModel(int tip_type);

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_MODEL_FACTORY_H_
