// Rules shared by every message of the schema: declared defaults of absent
// fields, the valid ranges of the closed enums, type names, and the nesting
// limit that bounds parsing of page data.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/animations.pb.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"
#include "proto/vengine.pb.h"
#include "proto/zarn.pb.h"

namespace corvane {
namespace proto {
namespace {

// Parses zero bytes into a T and checks that it writes nothing back.
template <typename T>
T FromNoBytes() {
  // Returning the message by value lets callers inspect a message that has been through the
  // parser, not merely a freshly constructed one.
  T m;
  EXPECT_TRUE(m.ParseFromString(std::string()));
  // The type name is streamed because this line serves every instantiation, and a failure would
  // not otherwise say which message wrote bytes.
  EXPECT_EQ(m.SerializeAsString(), "") << m.GetTypeName();
  return m;
}

// Checking the has-bit beside the value separates "absent, so the default is read" from "present
// with that value". Changing a declared default changes the meaning of data already stored without
// the field, since the default itself is never on the wire.
TEST(SchemaConventionsTest, AbsentFieldsReadTheirDeclaredDefaults) {
  const ImageExport export_params = FromNoBytes<ImageExport>();
  EXPECT_FALSE(export_params.has_max_dimension_pixels());
  EXPECT_EQ(export_params.max_dimension_pixels(), 1024u);
  EXPECT_FALSE(export_params.has_render_background());
  EXPECT_TRUE(export_params.render_background());

  const LineSize line_size = FromNoBytes<LineSize>();
  EXPECT_FALSE(line_size.has_units());
  EXPECT_EQ(line_size.units(), LineSize::WORLD_UNITS);

  const CameraBoundsConfig bounds_config = FromNoBytes<CameraBoundsConfig>();
  EXPECT_FALSE(bounds_config.has_fraction_padding());
  // The comparison is exact, so the literal needs its f suffix: 0.1 as a double differs from 0.1f.
  EXPECT_EQ(bounds_config.fraction_padding(), 0.1f);
  EXPECT_EQ(bounds_config.left_margin(), 0.0f);

  const Border border = FromNoBytes<Border>();
  EXPECT_FALSE(border.has_scale());
  EXPECT_EQ(border.scale(), 1.0f);

  const GridInfo grid = FromNoBytes<GridInfo>();
  EXPECT_FALSE(grid.has_rgba());
  EXPECT_EQ(grid.rgba(), 0xFFFFFFFFu);
  EXPECT_FALSE(grid.has_size());
  EXPECT_EQ(grid.size(), 50.0f);
  // Reading through an absent origin is allowed; the getter hands back the sub-message type's
  // default instance and does not create an origin in grid.
  EXPECT_EQ(grid.origin().x(), 0.0f);

  const ElementAttributes attributes = FromNoBytes<ElementAttributes>();
  EXPECT_FALSE(attributes.has_selectable());
  EXPECT_TRUE(attributes.selectable());
  EXPECT_TRUE(attributes.erasable());
  EXPECT_FALSE(attributes.pushable_a());
  EXPECT_FALSE(attributes.pushable_b());

  // An empty transform is the identity.
  const AffineTransform transform = FromNoBytes<AffineTransform>();
  EXPECT_FALSE(transform.has_scale_x());
  EXPECT_EQ(transform.tx(), 0.0f);
  EXPECT_EQ(transform.ty(), 0.0f);
  EXPECT_EQ(transform.scale_x(), 1.0f);
  EXPECT_EQ(transform.scale_y(), 1.0f);
  EXPECT_EQ(transform.rotation(), 0.0f);

  const Path path = FromNoBytes<Path>();
  EXPECT_FALSE(path.has_radius());
  EXPECT_EQ(path.radius(), 1.0);
  EXPECT_FALSE(path.has_end_cap());
  // EndCapType has no value 0 (its valid range is 1 to 3 in the table below), so zeroed storage
  // would not be a valid default here.
  EXPECT_EQ(path.end_cap(), Path::ROUND);

  const AnimationCurve curve = FromNoBytes<AnimationCurve>();
  EXPECT_FALSE(curve.has_type());
  EXPECT_EQ(curve.type(), AnimationCurve::SMOOTH_STEP);

  const ColorAnimation color_animation = FromNoBytes<ColorAnimation>();
  EXPECT_EQ(color_animation.duration(), 0.5);
  EXPECT_EQ(color_animation.curve().type(), AnimationCurve::SMOOTH_STEP);
  const ScaleAnimation scale_animation = FromNoBytes<ScaleAnimation>();
  EXPECT_EQ(scale_animation.duration(), 0.5);
  // Unlike AffineTransform, whose scale defaults to 1, absent factors here read as 0. A sender
  // that wants to keep the size must set both factors.
  EXPECT_EQ(scale_animation.scale_x(), 0.0f);

  const SourceDetails source = FromNoBytes<SourceDetails>();
  EXPECT_FALSE(source.has_origin());
  EXPECT_EQ(source.origin(), SourceDetails::ENGINE_INTERNAL);

  const ToolParams tool_params = FromNoBytes<ToolParams>();
  // An empty ToolParams thus reads as a definite tool and brush; only the has-bits can tell a
  // reader that none was chosen.
  EXPECT_EQ(tool_params.tool(), ToolParams::MIN_TOOL);
  EXPECT_EQ(tool_params.brush_type(), ToolParams::NO_BRUSH);
  EXPECT_EQ(tool_params.line_size().units(), LineSize::WORLD_UNITS);

  // Readers of an absent part see its type's defaults.
  const Command command = FromNoBytes<Command>();
  EXPECT_FALSE(command.has_image_export());
  // Comparing addresses shows that the getter returns the shared default instance itself, not an
  // equal copy, so reading an absent part allocates nothing in command.
  EXPECT_EQ(&command.image_export(), &ImageExport::default_instance());
  EXPECT_EQ(command.image_export().max_dimension_pixels(), 1024u);
  EXPECT_TRUE(command.image_rect().attributes().selectable());
  EXPECT_EQ(command.camera_bounds_config().fraction_padding(), 0.1f);
  EXPECT_EQ(command.grid().size(), 50.0f);
  // Defaults hold through several absent levels: neither the element animation nor its scale
  // animation exists, yet the duration still reads 0.5.
  EXPECT_EQ(command.element_animation().scale_animation().duration(), 0.5);
}

TEST(SchemaConventionsTest, ClosedEnumsAcceptExactlyTheirValidValues) {
  struct EnumRange {
    const char* name;
    // Points to the generated validity function, which takes a plain int and so can be asked about
    // numbers outside the enum.
    bool (*is_valid)(int);
    int min;
    int max;
  };
  const std::vector<EnumRange> ranges = {
      {"ToolParams.ToolType", ToolParams::ToolType_IsValid, 0, 8},
      {"ToolParams.BrushType", ToolParams::BrushType_IsValid, 0, 11},
      {"LineSize.SizeUnits", LineSize::SizeUnits_IsValid, 0, 5},
      {"FlagAssignment.Flag", FlagAssignment::Flag_IsValid, 0, 9},
      {"ImageInfo.AssetType", ImageInfo::AssetType_IsValid, 0, 3},
      {"VInput.InputType", VInput::InputType_IsValid, 0, 4},
      {"SourceDetails.Origin", SourceDetails::Origin_IsValid, 0, 2},
      {"Stroke.ShaderType", Stroke::ShaderType_IsValid, 0, 4},
      {"Path.SegmentType", Path::SegmentType_IsValid, 0, 5},
      {"Path.EndCapType", Path::EndCapType_IsValid, 1, 3},
      {"Snapshot.Liveness", Snapshot::Liveness_IsValid, 1, 2},
      {"AnimationCurve.CurveType", AnimationCurve::CurveType_IsValid, 0, 4},
  };
  for (const EnumRange& r : ranges) {
    // Starting at -1 and running two past max tests both edges. For Path.EndCapType this covers -1
    // to 5, where 1 to 3 must pass and -1, 0, 4 and 5 must fail. A value added to an enum just
    // above its max fails here until the table is raised.
    for (int v = -1; v <= r.max + 2; ++v) {
      EXPECT_EQ(r.is_valid(v), v >= r.min && v <= r.max) << r.name << " value " << v;
    }
  }
}

TEST(SchemaConventionsTest, TypeNamesCarryThePackage) {
  struct Named {
    // A reference to the common base lets unrelated message types share one table. It stays valid
    // because default instances outlive the test.
    const google::protobuf::MessageLite& instance;
    const char* name;
  };
  const std::vector<Named> names = {
      {Command::default_instance(), "corvane.proto.Command"},
      {CommandList::default_instance(), "corvane.proto.CommandList"},
      {SimulatedInput::default_instance(), "corvane.proto.SimulatedInput"},
      {EngineState::default_instance(), "corvane.proto.EngineState"},
      {CreateDocument::default_instance(), "corvane.proto.CreateDocument"},
      {ToolEvent::default_instance(), "corvane.proto.ToolEvent"},
      {ElementBundle::default_instance(), "corvane.proto.ElementBundle"},
      {AffineTransform::default_instance(), "corvane.proto.AffineTransform"},
      {Snapshot::default_instance(), "corvane.proto.Snapshot"},
      {AnimationCurve::default_instance(), "corvane.proto.AnimationCurve"},
      {Rect::default_instance(), "corvane.proto.Rect"},
      {RectBounds::default_instance(), "corvane.proto.RectBounds"},
      {ZarnElementBundle::default_instance(), "corvane.proto.ZarnElementBundle"},
  };
  // The name includes the package, so moving a message to another package fails here even though
  // its field bytes would not change.
  for (const Named& n : names) EXPECT_EQ(n.instance.GetTypeName(), n.name);
}

// A chain of `depth` animations, each embedded in the one before it.
ElementAnimation AnimationChain(int depth) {
  ElementAnimation top;
  // link walks down the chain while top keeps ownership of every level; the pointer is not used
  // after the function returns.
  ElementAnimation* link = &top;
  // Starting at 1 makes depth count top itself: a depth of 3 runs twice and gives top plus two
  // embedded messages. The innermost one has no uuid but is still present, as 22 00. A depth of 1
  // or less gives a single empty message.
  for (int i = 1; i < depth; ++i) {
    link->set_uuid("a");
    link = link->mutable_next_animation();
  }
  return top;
}

// The limit is the protobuf parser's default recursion limit. It applies when reading only, so the
// too-deep chains can be built and serialized first.
TEST(SchemaConventionsTest, ParsingRefusesMoreThanAHundredEmbeddedLevels) {
  // The outermost message plus 100 embedded ones parses; one more is refused.
  const std::string hundred_embedded = AnimationChain(101).SerializeAsString();
  // 102 messages means 101 embedded ones, one beyond the limit.
  const std::string hundred_one_embedded = AnimationChain(102).SerializeAsString();
  ElementAnimation animation;
  EXPECT_TRUE(animation.ParseFromString(hundred_embedded));
  // Reusing the object is fine because ParseFromString clears it before reading.
  EXPECT_FALSE(animation.ParseFromString(hundred_one_embedded));

  // Inside a command the command's own level counts: its animation part is the
  // first embedded level.
  Command command;
  *command.mutable_element_animation() = AnimationChain(100);
  // 100 chained animations inside the command make exactly 100 embedded levels. Parsing into a
  // temporary leaves command intact for the next step.
  EXPECT_TRUE(Command().ParseFromString(command.SerializeAsString()));
  *command.mutable_element_animation() = AnimationChain(101);
  // The same chain of 101 that parsed on its own is refused here, since the enclosing command
  // pushes its innermost message to level 101.
  EXPECT_FALSE(Command().ParseFromString(command.SerializeAsString()));
}

}  // namespace
}  // namespace proto
}  // namespace corvane
