/*
 * Stands in for the engine behind page messages: each call is written to log, and the arguments
 * worth a closer look are copied into the last_ and loaded_ members. Calls that need an answer
 * take it from public members the test fills in beforehand, so nothing is computed from the
 * snapshots passed in. Since a stored argument is overwritten by the next call of its kind, only
 * the log and posted keep the full history.
 */
#include "test_support/recording_page_target.h"

#include "engine/util/stringprintf.h"

namespace corvane {
namespace testing {

void RecordingPageTarget::HandleCommand(const proto::Command& command) {
  // The log holds just the serialized size, so the content of a command has to be checked through
  // this copy.
  last_command = command;
  log.push_back(StringPrintf("HandleCommand(%zu bytes)", command.ByteSizeLong()));
}

void RecordingPageTarget::Clear() { log.push_back("Clear"); }

void RecordingPageTarget::SetToolParams(const proto::ToolParams& params) {
  last_tool_params = params;
  // Colour is zero-padded to eight hex digits, and %g drops trailing zeros, so a width of 2.0
  // reads width=2.
  log.push_back(StringPrintf("SetToolParams(tool=%d rgba=0x%08X brush=%d width=%g units=%d flag=%d)",
                             params.tool(), params.rgba(), params.brush_type(),
                             params.line_size().stroke_width(), params.line_size().units(),
                             params.line_size().large_size_range() ? 1 : 0));
}

void RecordingPageTarget::AddImageData(const proto::ImageInfo& info,
                                       const ClientBitmap& bitmap) {
  const auto* pixels = static_cast<const uint8_t*>(bitmap.pixelData());
  // Only the first byte of the buffer is shown, and it is read only if there is a buffer with at
  // least one byte. A null or empty buffer prints first=0x00, the same as a real zero byte; the
  // byte count tells an empty one apart.
  log.push_back(StringPrintf("AddImageData(uri=%s asset=%d %dx%d, %zu bytes, first=0x%02X)",
                             info.uri().c_str(), info.asset_type(), bitmap.sizeInPx().width,
                             bitmap.sizeInPx().height, bitmap.pixelDataSize(),
                             pixels != nullptr && bitmap.pixelDataSize() > 0 ? pixels[0] : 0));
}

void RecordingPageTarget::AddElement(const proto::ElementBundle& bundle,
                                     const std::string& below_uuid) {
  last_bundle = bundle;
  log.push_back("AddElement(" + bundle.uuid() + ", below=" + below_uuid + ")");
}

void RecordingPageTarget::ApplyMutation(const proto::ElementMutation& mutation) {
  std::string entry = "ApplyMutation(";
  // Uuids and transforms are paired by index, and of each transform only tx is shown. An id with
  // no transform gets "?" rather than an out-of-range read: ids a and b with one transform of tx 5
  // give "ApplyMutation(a:5, b:?)".
  for (int i = 0; i < mutation.uuids_size(); ++i) {
    if (i > 0) entry += ", ";
    entry += mutation.uuids(i) + ":" +
             (i < mutation.transforms_size() ? StringPrintf("%g", mutation.transforms(i).tx())
                                             : std::string("?"));
  }
  log.push_back(entry + ")");
}

void RecordingPageTarget::RemoveElements(const std::vector<std::string>& uuids) {
  std::string entry = "RemoveElements(";
  // The separator goes before each id but the first, so an empty list gives "RemoveElements()".
  for (size_t i = 0; i < uuids.size(); ++i) entry += (i > 0 ? ", " : "") + uuids[i];
  log.push_back(entry + ")");
}

void RecordingPageTarget::RemoveAll() { log.push_back("RemoveAll"); }

void RecordingPageTarget::GetSnapshot(proto::Snapshot* out) {
  log.push_back("GetSnapshot");
  *out = snapshot;
}

void RecordingPageTarget::LoadDocumentFromSnapshot(const proto::Snapshot& snapshot_in) {
  // Kept apart from the snapshot member, so loading a document does not change what GetSnapshot
  // answers.
  loaded_snapshot = snapshot_in;
  log.push_back(StringPrintf("LoadDocumentFromSnapshot(%d alive)",
                             snapshot_in.alive_elements_size()));
}

bool RecordingPageTarget::HasPendingMutations(const proto::Snapshot&) {
  log.push_back("HasPendingMutations");
  // The answer is whatever the test set, independent of the snapshot asked about.
  return has_pending;
}

bool RecordingPageTarget::ExtractMutationPacket(const proto::Snapshot&,
                                                proto::MutationPacket* out) {
  log.push_back("ExtractMutationPacket");
  // When the test asks for failure, out is left untouched, so a caller's handling of an unfilled
  // packet can be checked.
  if (extract_ok) *out = packet;
  return extract_ok;
}

bool RecordingPageTarget::ClearPendingMutations(const proto::Snapshot&, proto::Snapshot* out) {
  log.push_back("ClearPendingMutations");
  // Same contract as ExtractMutationPacket: out is written only on success.
  if (clear_ok) *out = cleared;
  return clear_ok;
}

void RecordingPageTarget::SetFullscreen(bool fullscreen) {
  log.push_back(StringPrintf("SetFullscreen(%d)", fullscreen ? 1 : 0));
}

void RecordingPageTarget::set_target_fps(int32_t value) {
  // Stored so that target_fps() reports it back; a test that assigns fps directly sets the
  // starting rate without a log entry.
  fps = value;
  log.push_back(StringPrintf("set_target_fps(%d)", value));
}

void RecordingPageTarget::DrawFrame() { log.push_back("DrawFrame"); }

void RecordingPageTarget::PostMessage(const kx::Var& message) {
  // The whole message is kept here, since the log names only its event_type.
  posted.push_back(message);
  log.push_back("Post(" + kx::VarDictionary(message).Get("event_type").AsString() + ")");
}

}  // namespace testing
}  // namespace corvane
