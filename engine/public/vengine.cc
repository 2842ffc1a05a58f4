/*
 * Turns what the host sends (commands, pointer samples, view changes, frames) into calls on the
 * document and on the services behind the root controller. Stored content, such as elements and
 * page properties, is written to the document, whose listeners then bring it into the scene;
 * camera, tool and input changes go straight to the services. SetDocument rewires those listeners
 * and replays the stored page, so it needs a root controller and comes last in construction.
 * HandleCommand fans one message out to the other methods, and input streams end in the same
 * DispatchInput as live samples. Values that the scene could not show are refused before the
 * document stores them.
 */
#include "engine/public/vengine.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/colors/colors.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/primitives/rect_proto.h"
#include "engine/input/input_dispatch.h"
#include "engine/public/host/public_events.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/public/vinput.h"
#include "engine/realtime/crop_controller.h"
#include "engine/rendering/baseGL/client_bitmap.h"
#include "engine/rendering/baseGL/texture_params.h"
#include "engine/rendering/export/image_exporter.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/element_animation/element_animation.h"
#include "engine/scene/element_animation/element_animation_controller.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/root_controller.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/scene/types/element_bundle.h"
#include "engine/scene/types/source_details.h"
#include "engine/scene/unsafe_scene_helper.h"
#include "engine/service/definition_list.h"
#include "engine/settings/flags.h"
#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"
#include "engine/util/random.h"
#include "engine/util/security.h"
#include "engine/util/time/wall_clock.h"

namespace corvane {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Brings an orientation into [0, 2pi). NaN passes through unchanged; an infinite
// orientation carries no direction and becomes 0.
float WrapOrientation(float orientation) {
  if (std::isnan(orientation)) return orientation;
  if (!std::isfinite(orientation)) return 0.0f;
  // fmod keeps the sign of its input, so o now lies strictly between -2pi and 2pi. The next steps
  // bring it into the half turn either side of 0 and then lift negatives by a full turn: 7.0
  // becomes about 0.72, -1.0 becomes about 5.28, and 4.0 goes to about -2.28 and back to 4.0.
  float o = std::fmod(orientation, kTwoPi);
  if (o > kPi) {
    o -= kTwoPi;
  } else if (o < -kPi) {
    o += kTwoPi;
  }
  if (o < 0) o += kTwoPi;
  // -0 counts as 0.
  return o == 0 ? 0.0f : o;
}

// The integer part of a pixels-per-inch value from the page, computed only where it is
// defined: NaN gives 0 and values beyond the int32 range the nearest end of it, so
// that the range check refuses them without an undefined conversion.
int32_t IntegerPartOfPpi(float ppi) {
  // NaN has to be caught first: it fails both comparisons below and would otherwise reach the
  // cast.
  if (std::isnan(ppi)) return 0;
  // The float here is exactly 2^31, one more than the largest int32, hence >=. The lower end,
  // -2^31, is itself a valid int32, hence the strict < on the next line.
  if (ppi >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (ppi < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(ppi);
}

std::string FormatColor(const glm::vec4& c) {
  return StringPrintf("(%.2f, %.2f, %.2f, %.2f)", c.r, c.g, c.b, c.a);
}

}  // namespace

VEngine::VEngine(std::shared_ptr<Host> host, const proto::Viewport& viewport, uint64_t seed,
                 std::shared_ptr<Document> document,
                 std::unique_ptr<service::DefinitionList> definitions)
    : host_(std::move(host)) {
  // Seeding comes before the root controller is built, so whatever its services draw from the
  // random engine while starting up already follows from the seed.
  SeedRandom(seed);
  // The platform pointer shares ownership with host_ but points at its IPlatform base. The host
  // therefore stays alive as long as the root controller keeps this pointer, even after host_
  // itself is reset.
  root_controller_ = std::make_unique<RootController>(
      std::shared_ptr<IPlatform>(host_, static_cast<IPlatform*>(host_.get())),
      std::move(definitions));
  std::shared_ptr<PublicEvents> events = GetService<PublicEvents>();
  // The host joins the event hub before the viewport and document are applied, so it can hear the
  // events that the first replay raises.
  events->AddElementListener(static_cast<IElementListener*>(host_.get()));
  events->AddEngineListener(static_cast<IEngineListener*>(host_.get()));
  events->AddPagePropertiesListener(static_cast<IPagePropertiesListener*>(host_.get()));
  // The viewport goes first so that the document's page bounds and elements are replayed against a
  // camera that already has its screen size. An invalid viewport is logged and does not stop
  // construction.
  SetViewport(viewport);
  SetDocument(std::move(document));
}

// The engine lets go of its shares in the document and the host while the root controller still
// exists, and the services go last. Either object may live on, since both are shared with others.
VEngine::~VEngine() {
  document_.reset();
  host_.reset();
  root_controller_.reset();
  // The listener base leaves the document dispatchers this engine still belongs to.
}

const service::Registry& VEngine::registry() const { return *root_controller_->registry(); }

void VEngine::OnCreated() {}

void VEngine::SetViewport(const proto::Viewport& viewport) {
  const float ppi = viewport.ppi();
  // The range is tested on the integer part, but the unrounded value is applied: 96.7 is checked
  // as 96 and set as 96.7, while 0.9 is checked as 0 and refused. A refused ppi does not stop the
  // size below from being applied.
  if (util::InRange(IntegerPartOfPpi(ppi), 1, 10000)) {
    root_controller_->SetPPI(ppi);
  } else {
    SLOG(kLogError, "Attempt to set an invalid ppi.");
  }
  const int32_t width = static_cast<int32_t>(viewport.width());
  const int32_t height = static_cast<int32_t>(viewport.height());
  if (!util::InRange(width, 1, 100000) || !util::InRange(height, 1, 100000)) {
    SLOG(kLogError, "Attempt to set an invalid viewport size.");
    return;
  }
  root_controller_->Reshape(width, height);
}

// The document must not be null: it is used at once for the log line. Setting the current document
// again leaves the scene and the listeners as they are.
void VEngine::SetDocument(std::shared_ptr<Document> document) {
  SLOG(kLogInfo, "setting document to %s", document->ToString().c_str());
  if (document == document_) {
    SLOG(kLogInfo, "ignoring request to set document to current document");
    return;
  }
  std::shared_ptr<PublicEvents> events = GetService<PublicEvents>();
  UnsafeSceneHelper* helper = root_controller_->scene_helper();
  if (document_) {
    // All links to the old document are cut before Clear. Otherwise the removals that empty the
    // scene could be reported back to it as edits, and it would lose the elements it is meant to
    // keep.
    events->RemoveElementListener(document_.get());
    events->RemovePagePropertiesListener(document_.get());
    document_->RemoveElementListener(helper);
    document_->RemovePagePropertiesListener(helper);
    document_->RemoveDocumentListener(this);
    Clear();
  }
  document->BindToCurrentThread();
  document_ = std::move(document);

  // The links run both ways. Events raised in the engine reach the document through the hub, and
  // changes made in the document reach the scene through the helper.
  events->AddElementListener(document_.get());
  events->AddPagePropertiesListener(document_.get());
  document_->AddElementListener(helper);
  document_->AddPagePropertiesListener(helper);
  document_->AddDocumentListener(this);

  // Nothing of the previous document's page may stay: what the new document does not
  // set shows its start value.
  ResetPageProperties();

  // The replay calls the helper directly instead of going through the document, so nothing is
  // stored a second time. A document without storage has nothing to replay and starts on the reset
  // page.
  if (document_->SupportsStorage()) {
    proto::SourceDetails source;
    source.set_origin(proto::SourceDetails::HOST);
    const proto::PageProperties properties = document_->GetPageProperties();
    // Properties the document never set are skipped, which leaves the start values from
    // ResetPageProperties in place. They come before the elements, so the page is set up when the
    // first element arrives.
    if (properties.has_page_bounds()) helper->PageBoundsChanged(properties.page_bounds(), source);
    if (properties.has_border()) helper->BorderChanged(properties.border(), source);
    if (properties.has_background_color()) {
      helper->BackgroundColorChanged(properties.background_color(), source);
    }
    if (properties.has_background_image()) {
      helper->BackgroundImageChanged(properties.background_image(), source);
    }
    if (properties.has_grid()) helper->GridChanged(properties.grid(), source);

    // The scene reads the stored bundles themselves, not copies.
    for (std::shared_ptr<const proto::ElementBundle>& bundle : document_->GetLiveElements()) {
      helper->ElementAdded(std::move(bundle), std::string(), source);
    }
  }
  // Announced for documents with and without storage. This engine is already a listener, so the
  // undo state travels through UndoRedoStateChanged to the host, which then stops showing that of
  // the previous document.
  document_->NotifyUndoRedoState(document_->CanUndo(), document_->CanRedo());
  document_->NotifyEmptyStatus(document_->IsEmpty());
}

// Works on the scene side alone and leaves the document's stored properties untouched. SetDocument
// calls it after attaching the new document and before the replay; run later, it would wipe out
// what the replay had set.
void VEngine::ResetPageProperties() {
  root_controller_->ClearGrid();
  root_controller_->ClearPageBorder();
  GetService<PageBounds>()->SetBounds(rect(), SourceDetails::FromHost(0));
  std::shared_ptr<GLResourceManager> gl = GetService<GLResourceManager>();
  gl->background_state->SetColor(*gl->texture_manager, BackgroundState::kDefaultBackgroundColor);
  GetService<SceneGraphRenderer>()->Invalidate();
}

void VEngine::Clear() {
  GetService<SceneGraph>()->RemoveAllElements(SourceDetails::FromHost(0));
  // Pointers still down are lifted so that a gesture begun on the old content does not carry on in
  // the emptied scene.
  GetService<input::InputDispatch>()->ForceAllUp(*GetService<Camera>());
}

void VEngine::Draw() {
  const double time = GetService<WallClockInterface>()->CurrentTime();
  root_controller_->Draw(time);
}

void VEngine::DispatchInput(input::InputType type, uint32_t id, uint32_t flags, double time,
                            float x, float y, float wheel_delta, float pressure, float tilt,
                            float orientation) {
  std::shared_ptr<Camera> camera = GetService<Camera>();
  input::InputData data;
  data.type = type;
  data.id = id;
  data.flags = flags;
  data.time = time;
  const glm::ivec2 screen = camera->ScreenDim();
  // Screen positions in the engine count y from the bottom, while the host counts from the top. On
  // a screen 600 pixels high, y = 100 becomes 500. Both conversions below start from this flipped
  // point.
  data.screen_pos = glm::vec2(x, static_cast<float>(screen.y) - y);
  data.world_pos =
      camera->ConvertPoint(data.screen_pos, CoordType::kScreenPosition, CoordType::kWorldPosition);
  // Centimetres depend on the camera's ppi at this moment, which is why DispatchInputStream
  // changes the ppi before it sends its samples through here.
  data.cm_pos =
      camera->ConvertPoint(data.screen_pos, CoordType::kScreenDistance, CoordType::kCentimeters);
  data.wheel_delta = static_cast<double>(wheel_delta);
  data.pressure = pressure;
  data.tilt = tilt;
  data.orientation = WrapOrientation(orientation);
  SLOG(kLogInput, "got input: %s", data.ToString().c_str());
  input::InputData sample = data;
  GetService<input::InputDispatch>()->Dispatch(*camera, sample);
}

void VEngine::DispatchInput(input::InputType type, uint32_t id, uint32_t flags, double time,
                            float x, float y) {
  DispatchInput(type, id, flags, time, x, y, 0.0f, -1.0f, 0.0f, 0.0f);
}

void VEngine::DispatchInputStream(proto::VInputStream stream) {
  std::shared_ptr<input::InputDispatch> dispatch = GetService<input::InputDispatch>();
  std::shared_ptr<Camera> camera = GetService<Camera>();

  const int32_t ppi = IntegerPartOfPpi(stream.ppi());
  // The three checks note their result instead of returning, so one bad stream logs each of its
  // problems. Nothing is touched until all have passed.
  bool valid = true;
  if (!util::InRange(ppi, 1, 10000)) {
    SLOG(kLogError, "Input stream has an invalid ppi.");
    valid = false;
  }
  const int32_t width = static_cast<int32_t>(stream.screen_width());
  const int32_t height = static_cast<int32_t>(stream.screen_height());
  if (!util::InRange(width, 1, 100000) || !util::InRange(height, 1, 100000)) {
    SLOG(kLogError, "Input stream has an invalid screen size.");
    valid = false;
  }
  if (stream.inputs_size() == 0) {
    SLOG(kLogError, "Attempt to send no input!");
    valid = false;
  }
  if (!valid) return;

  // Live pointers are lifted first so that their ids cannot mix with the same ids in the stream.
  dispatch->ForceAllUp(*camera);
  const glm::ivec2 screen = camera->ScreenDim();
  // Maps the recorded screen onto this one, each axis with its own factor. From 400x300 to 800x600
  // both factors are 2, and the sample (100, 50) lands on (200, 100).
  const glm::mat4 m = RectToRectTransform(
      rect(glm::vec2(0, 0), glm::vec2(static_cast<float>(width), static_cast<float>(height))),
      rect(glm::vec2(0, 0), glm::vec2(static_cast<float>(screen.x), static_cast<float>(screen.y))));
  const float scale = GetAverageScale(m);
  const float saved_ppi = camera->GetPpi();
  // The ppi grows with the pixels so that physical distances stay as recorded. With a scale of 2,
  // 100 recorded pixels at 100 ppi become 200 pixels at 200 ppi, one inch in both cases. When the
  // axes scale differently the average is used, so this holds approximately.
  root_controller_->SetPPI(static_cast<float>(ppi) * scale);

  for (const proto::VInput& sample : stream.inputs()) {
    VInput v;
    // A sample that cannot be read is dropped and the rest still play. Nothing in the loop returns
    // early, so the ppi is restored in the end.
    if (!ReadFromProto(sample, &v)) continue;
    // glm matrices are indexed by column first: m[1][0] is the share of y in x, and m[3] holds the
    // translation. The result still counts y from the top, as DispatchInput expects, since the
    // flip happens there with this screen's height.
    const float x = m[0][0] * v.screen_pos.x + m[1][0] * v.screen_pos.y + m[3][0];
    const float y = m[0][1] * v.screen_pos.x + m[1][1] * v.screen_pos.y + m[3][1];
    DispatchInput(v.type, v.id, v.flags, v.time, x, y, v.wheel_delta, v.pressure, v.tilt,
                  v.orientation);
  }

  // Lifts the pointers the stream left down, while its ppi still applies. The camera's own ppi
  // comes back only after that.
  dispatch->ForceAllUp(*camera);
  root_controller_->SetPPI(saved_ppi);
}

void VEngine::HandleCommand(const proto::Command& command) {
  // Records that a known part was present, not that it succeeded: a refused part has already
  // logged its own error and still counts as handled.
  bool handled = false;
  if (command.has_add_path()) {
    AddPath(command.add_path());
    handled = true;
  }
  if (command.has_tool_params()) {
    root_controller_->SetToolParams(command.tool_params());
    handled = true;
  }
  // The order of the parts matters when a command carries several. The viewport is applied before
  // the camera position and page bounds, which are judged against the resized camera, and tool
  // parameters are set before an input stream draws with them.
  if (command.has_viewport()) {
    SetViewport(command.viewport());
    handled = true;
  }
  if (command.has_camera_position()) {
    SetCameraPosition(command.camera_position());
    handled = true;
  }
  if (command.has_page_bounds()) {
    // Checked before the document stores them: stored bounds that the scene refuses
    // would leave the page and the document disagreeing.
    rect bounds;
    // The bounds are read first, and the usability test runs only if that worked, so it never sees
    // a half-read rectangle.
    if (util::ReadFromProto(command.page_bounds(), &bounds) &&
        IsUsablePageBounds(bounds, *GetService<Camera>())) {
      document_->SetPageBounds(command.page_bounds());
    } else {
      SLOG(kLogError, "Refusing page bounds that cannot make a camera window.");
    }
    handled = true;
  }
  if (command.has_image_export()) {
    ExportImage(command.image_export());
    handled = true;
  }
  if (command.has_flag_assignment()) {
    AssignFlag(static_cast<int32_t>(command.flag_assignment().flag()),
               command.flag_assignment().enabled());
    handled = true;
  }
  if (command.has_element_mutation()) {
    ApplyElementMutation(command.element_mutation());
    handled = true;
  }
  if (command.has_add_element()) {
    // A part without its bundle adds nothing; the parts after it still apply.
    const proto::AddElement& add = command.add_element();
    if (add.has_bundle()) {
      AddElement(add.bundle(), add.has_below_uuid() ? add.below_uuid() : std::string());
    } else {
      SLOG(kLogError, "cannot add element without bundle");
    }
    handled = true;
  }
  // Background, border and grid are written to the document, and its page-properties listener
  // shows them in the scene. Stored there, they come back when the document is attached again.
  if (command.has_background_image()) {
    document_->SetBackgroundImage(command.background_image());
    handled = true;
  }
  if (command.has_background_color()) {
    document_->SetBackgroundColor(command.background_color());
    handled = true;
  }
  // This colour is no document property. It goes to the root controller, and a change of document
  // does not reset it.
  if (command.has_out_of_bounds_color()) {
    SetOutOfBoundsColor(command.out_of_bounds_color());
    handled = true;
  }
  if (command.has_input_stream()) {
    DispatchInputStream(command.input_stream());
    handled = true;
  }
  if (command.has_sequence_point()) {
    root_controller_->AddSequencePoint(command.sequence_point().id());
    handled = true;
  }
  if (command.has_border()) {
    document_->SetPageBorder(command.border());
    handled = true;
  }
  if (command.has_camera_bounds_config()) {
    SetCameraBoundsConfig(command.camera_bounds_config());
    handled = true;
  }
  if (command.has_deselect_all()) {
    root_controller_->Deselect();
    handled = true;
  }
  if (command.has_image_rect()) {
    AddImageRect(command.image_rect());
    handled = true;
  }
  if (command.has_set_callback_flags()) {
    SetCallbackFlags(command.set_callback_flags());
    handled = true;
  }
  if (command.has_clear()) {
    Clear();
    handled = true;
  }
  // Removal, undo and redo stand after the adding parts above. A command with both an element and
  // remove_all therefore adds the element first and then removes it too.
  if (command.has_remove_all()) {
    document_->RemoveAll();
    handled = true;
  }
  if (command.has_undo()) {
    document_->Undo();
    handled = true;
  }
  if (command.has_redo()) {
    document_->Redo();
    handled = true;
  }
  if (command.has_evict_image_data()) {
    EvictImageData(command.evict_image_data().uri());
    handled = true;
  }
  if (command.has_replace_elements()) {
    ReplaceElements(command.replace_elements());
    handled = true;
  }
  if (command.has_commit_crop()) {
    CommitCrop();
    handled = true;
  }
  if (command.has_element_animation()) {
    AddElementAnimation(command.element_animation());
    handled = true;
  }
  if (command.has_grid()) {
    document_->SetGrid(command.grid());
    handled = true;
  }
  // As the last part it can return without setting handled. Coming after grid, it wins when a
  // command carries both.
  if (command.has_remove_grid()) {
    RemoveGrid();
    return;
  }
  if (!handled) SLOG(kLogError, "unhandled command");
}

void VEngine::ApplyElementMutation(const proto::ElementMutation& mutation) {
  // The document stores what it is given; a transform the scene cannot take would
  // leave the stored page and the scene apart. Such a mutation is refused whole.
  // The scene is asked what it will ask: whether each transform, read as a load of the
  // stored element reads it, places its element.
  const std::shared_ptr<SceneGraph> graph = GetService<SceneGraph>();
  // The loop only checks; the document is not touched until every transform has passed. One bad
  // transform in a list of five therefore leaves all five elements where they were.
  for (int i = 0; i < mutation.transforms_size(); ++i) {
    glm::mat4 matrix;
    if (!ReadElementTransform(mutation.transforms(i), &matrix)) {
      SLOG(kLogError, "Refusing element mutation: transform %d is not usable.", i);
      return;
    }
    // Transforms and uuids pair up by index. With three transforms and two uuids, the third is
    // still checked for being readable but has no element to be placed.
    if (i >= mutation.uuids_size()) continue;
    const ElementId id = graph->FindElementId(mutation.uuids(i));
    if (!graph->CanPlaceAsStored(id, StoredTransform::Read(mutation.transforms(i)))) {
      SLOG(kLogError, "Refusing element mutation: transform %d cannot place element %s.", i,
           mutation.uuids(i).c_str());
      return;
    }
  }
  document_->ApplyMutation(mutation);
}

bool VEngine::AddedElementPlaces(const proto::ElementBundle& bundle) {
  if (!bundle.has_transform() || !bundle.has_element()) return true;
  // The stored identity places a path in its own frame and a stroke where its mesh says.
  glm::mat4 matrix(1.0f);
  // The comparison with the identity is exact and spares the costly conversion below in the common
  // case. A transform that is merely close to it, or that cannot be read, goes on to the
  // conversion, whose result decides.
  if (util::ReadUsableTransform(bundle.transform(), &matrix) && matrix == glm::mat4(1.0f)) {
    return true;
  }
  // Where the element's mesh stands under its transform depends on the mesh, which only
  // its conversion builds: the element is converted here as the scene will convert it.
  // An element that cannot be converted is kept without a shape at its stored transform
  // (or the identity), which always places it.
  std::unique_ptr<ProcessedLine> line =
      BundleProtoConverter(bundle).Convert(ElementId(ElementId::kPoly, 1));
  return line == nullptr || IsUsableTransform(line->transform);
}

void VEngine::AddElement(const proto::ElementBundle& bundle, const std::string& below_uuid) {
  if (!AddedElementPlaces(bundle)) {
    SLOG(kLogError, "Refusing to add element %s: its transform cannot place it.",
         bundle.uuid().c_str());
    return;
  }
  // The check above sees the bundle as the page sent it. The path's own frame is then written into
  // a copy, because the caller's bundle is const.
  proto::ElementBundle placed = bundle;
  BundleProtoConverter::GiveIdentityPathItsFrame(&placed);
  document_->Add(placed, below_uuid);
}

void VEngine::SetToolParams(const proto::ToolParams& params) {
  root_controller_->SetToolParams(params);
}

void VEngine::AssignFlag(int32_t flag, bool enabled) {
  GetService<settings::Flags>()->AssignFlag(flag, enabled);
}

void VEngine::AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap) {
  if (!info.has_uri()) {
    SLOG(kLogError, "Could not add image data, no URI specified.");
    return;
  }
  if (info.asset_type() == proto::ImageInfo::GRID) {
    const ImageSize size = bitmap.sizeInPx();
    // A power of two has a single bit set, so it shares none with the number below it: 64 & 63 is
    // 0, but 96 & 95 is 64. The test for a width above 0 is needed because 0 would pass the bit
    // test.
    const bool power_of_two_square =
        size.width == size.height && size.width > 0 && (size.width & (size.width - 1)) == 0;
    if (!power_of_two_square) {
      SLOG(kLogError,
           "Could not add image data: grid textures must be squares whose width is a power "
           "of 2..");
      return;
    }
  }
  SLOG(kLogInfo, "Uri: %s, Client image: %s", info.uri().c_str(), bitmap.ToString().c_str());
  GetService<GLResourceManager>()->texture_manager->AddImageData(
      info.uri(), bitmap, TextureParams(static_cast<int32_t>(info.asset_type())));
  GetService<SceneGraphRenderer>()->Invalidate();
}

void VEngine::UndoRedoStateChanged(bool can_undo, bool can_redo) {
  host_->UndoRedoStateChanged(can_undo, can_redo);
}

void VEngine::EmptyStatusChanged(bool /*is_empty*/) {}

// Builds the bundle without adding it anywhere; AddPath and ReplaceElements hand it to the
// document. The frame is given last because it works on the finished bundle, so the returned
// transform need not be the identity any more.
proto::ElementBundle VEngine::PathToElementBundle(const proto::Path& path) {
  proto::Element element;
  *element.mutable_path() = path;
  proto::AffineTransform transform;
  util::WriteToProto(&transform, glm::mat4(1.0f));
  const std::string uuid = GetService<SceneGraph>()->GetUUIDGenerator()->GenerateUUID();
  proto::ElementBundle bundle;
  ElementBundle::WriteToProto(&bundle, uuid, element, transform);
  BundleProtoConverter::GiveIdentityPathItsFrame(&bundle);
  return bundle;
}

std::string VEngine::AddPath(const proto::AddPath& message) {
  proto::ElementBundle bundle = PathToElementBundle(message.path());
  // A uuid from the message replaces the generated one. The caller gets back the one that was
  // stored.
  if (message.has_uuid()) bundle.set_uuid(message.uuid());
  document_->Add(bundle, std::string());
  return bundle.uuid();
}

void VEngine::SetCameraPosition(const proto::Rect& position) {
  rect r;
  if (!util::ReadFromProto(position, &r)) {
    SLOG(kLogError, "Could not set camera position, position rectangle could not be read.");
    return;
  }
  // Written as a negation so that an area of NaN is refused as well; a test for area <= 0 would
  // let it through.
  if (!(r.Area() > 0)) {
    SLOG(kLogError, "Could not set camera position, area of target position cannot be zero.");
    return;
  }
  std::shared_ptr<Camera> camera = GetService<Camera>();
  if (!camera->CanShowWorldWindow(r)) {
    SLOG(kLogError, "Could not set camera position, the camera cannot show it.");
    return;
  }
  camera->SetWorldWindow(r);
  // The controller is given the window read back from the camera, not r, so both agree even if the
  // camera fitted the rectangle to the screen's proportions.
  GetService<CameraController>()->SetView(camera->WorldWindow());
  GetService<FrameState>()->Poke();
}

void VEngine::ExportImage(const proto::ImageExport& message) {
  // Every request is answered, so that a page waiting for its picture hears of a refusal
  // too: a refused export is one without pixels (width and height 0, no bytes,
  // fingerprint 0).
  ExportedImage image;
  if (message.max_dimension_pixels() == 0) {
    SLOG(kLogError, "invalid max dimension pixels");
  } else if (!root_controller_->ExportImage(message.max_dimension_pixels(),
                                            message.render_background(), &image)) {
    // A failed export may have filled in part of the image, so it is replaced by an empty one
    // before the answer goes out.
    image = ExportedImage();
  }
  host_->ImageExportComplete(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height),
                             image.pixels, image.fingerprint);
}

void VEngine::SetOutOfBoundsColor(const proto::OutOfBoundsColor& message) {
  const glm::vec4 color = UintToVec4RGBA(message.rgba());
  SLOG(kLogInfo, "Setting out of bounds color to (r,g,b,a)=%s", FormatColor(color).c_str());
  // The renderer's colour is premultiplied: (1, 0, 0, 0.5) is handed on as (0.5, 0, 0, 0.5). The
  // log line shows it before that step.
  root_controller_->SetOutOfBoundsColor(RGBtoRGBPremultiplied(color));
  GetService<SceneGraphRenderer>()->Invalidate();
}

void VEngine::SetCameraBoundsConfig(const proto::CameraBoundsConfig& message) {
  // All five values are checked before the controller is touched, so a refused message leaves the
  // earlier padding and margins whole.
  if (!util::InRange(message.fraction_padding(), 0, 1.0f)) {
    SLOG(kLogError, "Fraction padding out of allowed range.");
    return;
  }
  if (!util::InRange(message.left_margin(), 0, 10000.0f)) {
    SLOG(kLogError, "Left margin out of allowed range.");
    return;
  }
  if (!util::InRange(message.bottom_margin(), 0, 10000.0f)) {
    SLOG(kLogError, "Bottom margin out of allowed range.");
    return;
  }
  if (!util::InRange(message.right_margin(), 0, 10000.0f)) {
    SLOG(kLogError, "Right margin out of allowed range.");
    return;
  }
  if (!util::InRange(message.top_margin(), 0, 10000.0f)) {
    SLOG(kLogError, "Top margin out of allowed range.");
    return;
  }
  std::shared_ptr<CameraController> controller = GetService<CameraController>();
  controller->SetFractionPadding(message.fraction_padding());
  // SetMargins takes top, bottom, left, right, which is not the order of the checks above. The
  // arguments share a type, so a swap would compile unnoticed.
  controller->SetMargins(message.top_margin(), message.bottom_margin(), message.left_margin(),
                         message.right_margin());
}

namespace util {

bool ReadFromProto(const proto::ElementAttributes& in, ElementAttributes* out) {
  out->selectable = in.selectable();
  out->erasable = in.erasable();
  out->pushable_a = in.pushable_a();
  out->pushable_b = in.pushable_b();
  SLOG(kLogInfo, "Reading element attributes selectable:%d erasable:%d",
       static_cast<int>(out->selectable), static_cast<int>(out->erasable));
  return true;
}

}  // namespace util

// A refusal is logged and answered with an empty string. The bounds, rotation and attributes are
// settled here; the root controller then makes the element and supplies the returned string.
std::string VEngine::AddImageRect(const proto::ImageRect& message) {
  rect bounds;
  if (!util::ReadFromProto(message.bounds(), &bounds)) {
    SLOG(kLogError, "Failed to read addImageRect bounds.");
    return std::string();
  }
  if (!(bounds.Area() > 0)) {
    SLOG(kLogError, "Garbage addImageRect bounds.");
    return std::string();
  }
  // A rotation that is not finite would give the element a transform that cannot be
  // stored or read back.
  if (!std::isfinite(message.rotation())) {
    SLOG(kLogError, "Garbage addImageRect rotation.");
    return std::string();
  }
  ElementAttributes attributes;
  util::ReadFromProto(message.attributes(), &attributes);
  return root_controller_->AddImageRect(bounds, message.uri(), attributes, message.rotation());
}

void VEngine::SetCallbackFlags(const proto::SetCallbackFlags& message) {
  SourceDetails source = SourceDetails::FromEngine();
  if (!util::ReadFromProto(message.source_details(), &source)) {
    SLOG(kLogError, "could not read source details");
    return;
  }
  CallbackFlags flags;
  ReadCallbackFlags(message.callback_flags(), &flags);
  // The flags are stored for one source of changes, so other sources keep the flags they had.
  GetService<SceneGraph>()->GetElementNotifier()->SetCallbackFlags(source, flags);
}

void VEngine::EvictImageData(const std::string& uri) {
  SLOG(kLogInfo, "Evicting URI %s", uri.c_str());
  TextureInfo info(uri);
  info.texture_id = -1;
  GetService<GLResourceManager>()->texture_manager->Evict(info);
}

// Additions and removals reach the document in a single Replace call instead of one by one. Each
// path gets a newly generated uuid, and an empty path list makes this a plain removal.
void VEngine::ReplaceElements(const proto::ReplaceElementsCommand& message) {
  std::vector<proto::ElementBundle> bundles;
  bundles.reserve(static_cast<size_t>(message.paths_to_add_size()));
  for (const proto::Path& path : message.paths_to_add()) {
    bundles.push_back(PathToElementBundle(path));
  }
  std::vector<std::string> uuids(message.uuids_to_remove().begin(),
                                 message.uuids_to_remove().end());
  document_->Replace(bundles, uuids);
}

void VEngine::CommitCrop() { GetService<tools::CropController>()->Commit(); }

void VEngine::AddElementAnimation(const proto::ElementAnimation& animation) {
  StartElementAnimation(animation, GetService<SceneGraph>(),
                        GetService<ElementAnimationController>());
}

// Stores an empty grid in the document, so that the stored page and the scene agree.
// ResetPageProperties, in contrast, clears the grid in the scene alone.
void VEngine::RemoveGrid() { document_->SetGrid(proto::GridInfo()); }

}  // namespace corvane
