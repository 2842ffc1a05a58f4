/*
 * Carries each accepted edit of the page from its caller through a storage hook, supplied by a
 * subclass, to the listeners of that kind of change. A refusal by validation or by the hook ends
 * the call there, so listeners hear only of what was stored. Host methods stamp a fresh Host
 * source on what they send, and the engine overrides discard that origin, which keeps a change
 * from circling between document and engine. Setters of single page properties read the full set,
 * change their part and store the full set again. The default queries for live elements, their
 * count and the fingerprint all draw on GetSnapshot, so overriding that one method serves all
 * three.
 */
#include "public/document/document.h"

#include <utility>

#include "engine/colors/colors.h"
#include "engine/public/proto_validators.h"
#include "engine/util/dbg/log.h"
#include "public/fingerprint/fingerprint.h"

namespace corvane {
namespace {

// A new source of origin Host without host data; every relay gets its own.
proto::SourceDetails HostSource() {
  proto::SourceDetails source;
  // Host data stays unset, not zero, so has_host_data() is false for the listeners.
  source.set_origin(proto::SourceDetails::HOST);
  return source;
}

// A source without an origin does not count as Host: an engine notification carrying an empty
// SourceDetails is stored and relayed.
bool IsFromHost(const proto::SourceDetails& source) {
  return source.origin() == proto::SourceDetails::HOST;
}

}  // namespace

// The three dispatchers are created here and not replaced later, so the methods below use them
// without a null check.
Document::Document()
    : document_listeners_(std::make_shared<EventDispatch<IDocumentListener>>()),
      page_properties_listeners_(std::make_shared<EventDispatch<IPagePropertiesListener>>()),
      element_listeners_(std::make_shared<EventDispatch<IElementListener>>()) {}

Document::~Document() = default;

std::string Document::ToString() const { return "<Document>"; }

// The page setters start from this answer. A subclass that stores page properties must override
// it: with the empty default, SetGrid would store the grid alone and wipe the bounds, border and
// background.
proto::PageProperties Document::GetPageProperties() {
  SLOG(kLogError, "This document does not implement GetPageProperties!");
  return proto::PageProperties();
}

proto::Snapshot Document::GetSnapshot(bool /*without_undo*/) {
  SLOG(kLogError, "This document does not implement GetSnapshot!");
  return proto::Snapshot();
}

std::vector<std::shared_ptr<const proto::ElementBundle>> Document::GetLiveElements() {
  proto::Snapshot snapshot = GetSnapshot(true);
  std::vector<std::shared_ptr<const proto::ElementBundle>> bundles;
  bundles.reserve(static_cast<size_t>(snapshot.alive_elements_size()));
  // The snapshot is a local that ends with this call, so its bundles are moved out, not copied.
  // The loop keeps their order, bottom first.
  for (proto::ElementBundle& bundle : *snapshot.mutable_alive_elements()) {
    bundles.push_back(std::make_shared<const proto::ElementBundle>(std::move(bundle)));
  }
  return bundles;
}

// The namespace qualifier is needed: inside the class the plain name finds this member, which
// hides the free function taking a snapshot.
uint64_t Document::GetFingerprint() { return corvane::GetFingerprint(GetSnapshot(true)); }

// Builds a whole snapshot for one number, so the cost grows with the document unless a subclass
// overrides this.
int Document::LiveElementCount() { return GetSnapshot(true).alive_elements_size(); }

// Leaves both output parameters untouched; Replace returns on false before it reads them.
bool Document::StorageReplace(const std::vector<proto::ElementBundle>& /*bundles_to_add*/,
                              const std::vector<std::string>& /*uuids_to_remove*/,
                              proto::ElementIdList* /*removed*/, std::string* /*below_uuid*/) {
  SLOG(kLogError, "Replace action is not supported.");
  return false;
}

// Fits storage in which the element named by `below_uuid` is alive. A subclass that keeps dead
// elements in its order has to search upwards from `uuid` instead.
std::string Document::StoredBelow(const std::string& /*uuid*/, const std::string& below_uuid) {
  return below_uuid;
}

// Engine side.

void Document::ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                            const proto::SourceDetails& source) {
  thread_checker_.CheckCalledOnValidThread();
  // The origin is tested before validation, so an echo of a host edit is dropped silently and
  // cannot log a validation error.
  if (IsFromHost(source)) return;
  if (!ValidateAdd(bundle)) {
    SLOG(kLogError, "Unable to validate proto for add.");
    return;
  }
  if (!StorageAdd(bundle, below_uuid)) return;
  element_listeners_->Send(&IElementListener::ElementAdded, bundle, below_uuid, source);
}

void Document::ElementsMutated(const proto::ElementMutation& mutation,
                               const proto::SourceDetails& source) {
  thread_checker_.CheckCalledOnValidThread();
  if (IsFromHost(source)) return;
  // The engine moves only elements it holds, which came from this document or from the
  // engine itself: a stored uuid of any form is taken.
  if (!ValidateHeldElementMutation(mutation)) {
    SLOG(kLogError, "Unable to validate mutation proto from engine!");
    return;
  }
  if (!StorageSetTransforms(mutation)) return;
  element_listeners_->Send(&IElementListener::ElementsMutated, mutation, source);
}

void Document::ElementsRemoved(const proto::ElementIdList& removed,
                               const proto::SourceDetails& source) {
  thread_checker_.CheckCalledOnValidThread();
  if (IsFromHost(source)) return;
  // The hook takes a vector, so the ids are copied for it, while listeners get the original
  // message. The ids are not validated here, and the relay repeats the request as it came, since
  // the hook reports only success or failure.
  const std::vector<std::string> uuids(removed.uuids().begin(), removed.uuids().end());
  if (!StorageRemove(uuids)) return;
  element_listeners_->Send(&IElementListener::ElementsRemoved, removed, source);
}

void Document::PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) {
  thread_checker_.CheckCalledOnValidThread();
  if (IsFromHost(source)) return;
  // This hook changes the bounds alone, so the other properties need not be read first, unlike in
  // SetPageBounds.
  if (!StorageSetPageBounds(bounds)) return;
  page_properties_listeners_->Send(&IPagePropertiesListener::PageBoundsChanged, bounds, source);
}

void Document::BackgroundColorChanged(const proto::Color& /*color*/,
                                      const proto::SourceDetails& /*source*/) {
  // The notification ends here whatever its origin; only the calling thread is checked.
  thread_checker_.CheckCalledOnValidThread();
}

void Document::BackgroundImageChanged(const proto::BackgroundImageInfo& /*image*/,
                                      const proto::SourceDetails& /*source*/) {
  thread_checker_.CheckCalledOnValidThread();
}

void Document::BorderChanged(const proto::Border& /*border*/,
                             const proto::SourceDetails& /*source*/) {
  thread_checker_.CheckCalledOnValidThread();
}

void Document::GridChanged(const proto::GridInfo& /*grid*/,
                           const proto::SourceDetails& /*source*/) {
  thread_checker_.CheckCalledOnValidThread();
}

// Host side.

void Document::Add(const proto::ElementBundle& bundle, const std::string& below_uuid) {
  thread_checker_.CheckCalledOnValidThread();
  if (!ValidateAdd(bundle)) {
    SLOG(kLogError, "Unable to validate proto for add.");
    return;
  }
  // StoredBelow is asked only after this succeeds, because it answers for an element that is
  // already in storage.
  if (!StorageAdd(bundle, below_uuid)) return;
  // Stored below a dead element, it stands below the live one above that.
  element_listeners_->Send(&IElementListener::ElementAdded, bundle,
                           StoredBelow(bundle.uuid(), below_uuid), HostSource());
}

void Document::ApplyMutation(const proto::ElementMutation& mutation) {
  thread_checker_.CheckCalledOnValidThread();
  // Uses a different validator from the engine path. A mutation with two uuids and one transform,
  // or with none of either, is refused here and never reaches the hook.
  if (!ValidateElementMutation(mutation)) {
    SLOG(kLogError, "Unable to validate mutation proto.");
    return;
  }
  if (!StorageSetTransforms(mutation)) return;
  element_listeners_->Send(&IElementListener::ElementsMutated, mutation, HostSource());
}

void Document::Remove(const std::vector<std::string>& uuids) {
  thread_checker_.CheckCalledOnValidThread();
  // The uuids go to the hook unvalidated; what an unknown or malformed one means is for the
  // subclass to decide.
  if (!StorageRemove(uuids)) return;
  proto::ElementIdList list;
  for (const std::string& uuid : uuids) list.add_uuids(uuid);
  element_listeners_->Send(&IElementListener::ElementsRemoved, list, HostSource());
}

void Document::RemoveAll() {
  thread_checker_.CheckCalledOnValidThread();
  proto::ElementIdList removed;
  // The caller names no elements, so the hook has to report which ones went; listeners learn the
  // uuids only from this list. On failure, whatever the hook appended is discarded.
  if (!StorageRemoveAll(&removed)) return;
  element_listeners_->Send(&IElementListener::ElementsRemoved, removed, HostSource());
}

void Document::Replace(const std::vector<proto::ElementBundle>& bundles_to_add,
                       const std::vector<std::string>& uuids_to_remove) {
  thread_checker_.CheckCalledOnValidThread();
  proto::ElementIdList removed;
  std::string below_uuid;
  // Removal and additions are stored as one step before anything is sent. A listener that reads
  // the document during the ElementsRemoved call therefore already finds the new bundles in it.
  if (!StorageReplace(bundles_to_add, uuids_to_remove, &removed, &below_uuid)) return;
  element_listeners_->Send(&IElementListener::ElementsRemoved, removed, HostSource());
  // All bundles share one `below_uuid`, so their order matters: with A, B and place X, A goes
  // below X, then B goes below X and above A. The list thus runs from bottom to top.
  for (const proto::ElementBundle& bundle : bundles_to_add) {
    element_listeners_->Send(&IElementListener::ElementAdded, bundle, below_uuid, HostSource());
  }
}

void Document::SetPageBounds(const proto::Rect& bounds) {
  thread_checker_.CheckCalledOnValidThread();
  // StorageSetPageProperties replaces the whole set, so the stored one is the starting point; a
  // message holding just the bounds would erase the other four properties.
  proto::PageProperties properties = GetPageProperties();
  *properties.mutable_page_bounds() = bounds;
  if (!StorageSetPageProperties(properties)) return;
  page_properties_listeners_->Send(&IPagePropertiesListener::PageBoundsChanged, bounds,
                                   HostSource());
}

void Document::SetBackgroundImage(const proto::BackgroundImageInfo& image) {
  thread_checker_.CheckCalledOnValidThread();
  proto::PageProperties properties = GetPageProperties();
  *properties.mutable_background_image() = image;
  // A page has either an image or a colour as background. Each of the two setters clears the
  // other's field in the same write, so storage never passes through a state with both.
  properties.clear_background_color();
  if (!StorageSetPageProperties(properties)) return;
  page_properties_listeners_->Send(&IPagePropertiesListener::BackgroundImageChanged, image,
                                   HostSource());
}

void Document::SetBackgroundColor(const proto::BackgroundColor& color) {
  thread_checker_.CheckCalledOnValidThread();
  proto::PageProperties properties = GetPageProperties();
  properties.clear_background_image();
  proto::Color stored;
  // Moves alpha from the last byte to the first, by way of a colour vector: 0x11223344 becomes
  // 0x44112233. Listeners get this repacked value, not the caller's.
  stored.set_argb(Vec4ToUintARGB(UintToVec4RGBA(color.rgba())));
  *properties.mutable_background_color() = stored;
  if (!StorageSetPageProperties(properties)) return;
  page_properties_listeners_->Send(&IPagePropertiesListener::BackgroundColorChanged, stored,
                                   HostSource());
}

void Document::SetPageBorder(const proto::Border& border) {
  thread_checker_.CheckCalledOnValidThread();
  proto::PageProperties properties = GetPageProperties();
  *properties.mutable_border() = border;
  if (!StorageSetPageProperties(properties)) return;
  page_properties_listeners_->Send(&IPagePropertiesListener::BorderChanged, border,
                                   HostSource());
}

void Document::SetGrid(const proto::GridInfo& grid) {
  thread_checker_.CheckCalledOnValidThread();
  proto::PageProperties properties = GetPageProperties();
  *properties.mutable_grid() = grid;
  if (!StorageSetPageProperties(properties)) return;
  page_properties_listeners_->Send(&IPagePropertiesListener::GridChanged, grid, HostSource());
}

// Notifications and listeners.

void Document::NotifyUndoRedoState(bool can_undo, bool can_redo) {
  thread_checker_.CheckCalledOnValidThread();
  document_listeners_->Send(&IDocumentListener::UndoRedoStateChanged, can_undo, can_redo);
}

void Document::NotifyEmptyStatus(bool is_empty) {
  thread_checker_.CheckCalledOnValidThread();
  document_listeners_->Send(&IDocumentListener::EmptyStatusChanged, is_empty);
}

void Document::AddDocumentListener(IDocumentListener* listener) {
  thread_checker_.CheckCalledOnValidThread();
  // The listener enters itself into the dispatcher and is dereferenced at once, so it must not be
  // null. Adding the same one again does not make it hear events twice.
  listener->RegisterOnDispatch(document_listeners_);
}

void Document::RemoveDocumentListener(IDocumentListener* listener) {
  thread_checker_.CheckCalledOnValidThread();
  // Removing a listener that has already left has no effect.
  listener->UnregisterFrom(document_listeners_);
}

void Document::AddElementListener(IElementListener* listener) {
  thread_checker_.CheckCalledOnValidThread();
  listener->RegisterOnDispatch(element_listeners_);
}

void Document::RemoveElementListener(IElementListener* listener) {
  thread_checker_.CheckCalledOnValidThread();
  listener->UnregisterFrom(element_listeners_);
}

void Document::AddPagePropertiesListener(IPagePropertiesListener* listener) {
  thread_checker_.CheckCalledOnValidThread();
  listener->RegisterOnDispatch(page_properties_listeners_);
}

void Document::RemovePagePropertiesListener(IPagePropertiesListener* listener) {
  thread_checker_.CheckCalledOnValidThread();
  listener->UnregisterFrom(page_properties_listeners_);
}

// Makes no thread check first, since it is called from the new thread while the old binding still
// stands. Each dispatcher has a checker of its own, so all of them must be rebound together with
// the document's; one left out would still expect the old thread.
void Document::BindToCurrentThread() {
  thread_checker_.BindToCurrentThread();
  document_listeners_->thread_checker().BindToCurrentThread();
  page_properties_listeners_->thread_checker().BindToCurrentThread();
  element_listeners_->thread_checker().BindToCurrentThread();
}

}  // namespace corvane
