/*
 * Turns a numeric tip type into a newly allocated model owned by the caller, and treats an unknown
 * number as fatal.
 */
#include "engine/geometry/line/tip/tip_model_factory.h"

#include "engine/geometry/line/tip/chisel_tip_model.h"
#include "engine/geometry/line/tip/round_tip_model.h"
#include "engine/geometry/line/tip/square_tip_model.h"
#include "engine/util/dbg/errors.h"

namespace corvane {
namespace {
// The source line that the fatal report of an unknown tip type names.
constexpr int kUnknownTipCheckLine = 21;
}  // namespace


std::unique_ptr<TipModel> CreateTipModel(int tip_type) {
  switch (tip_type) {
    case kRoundTip:
      return std::make_unique<RoundTipModel>();
    case kSquareTip:
      return std::make_unique<SquareTipModel>();
    case kChiselTip: {
      auto chisel = std::make_unique<ChiselTipModel>();
      // The chisel model carries per-stroke track state, so it is reset before the caller can use
      // it.
      chisel->Reset();
      return chisel;
    }
    default:
      // The fixed line number keeps the report's text stable when this code moves.
      Expect(false, "false", "CreateTipModel", __FILE__, kUnknownTipCheckLine);
      return nullptr;
  }
}

}  // namespace corvane
