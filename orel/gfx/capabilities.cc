/*
 * Answers queries about the limits and formats of the GL implementation, asking GL once per record
 * and keeping the result. A static table pairs GL names with a getter that suits the shape of the
 * answer, and the constructor copies it into the records. Read runs a record's getter under its
 * once flag; the getter queries GL inside RunQuery and stores a CapabilityValue, which later reads
 * return directly. SetIntCapability and SetIntTripleCapability use the same flag, so whichever of
 * a set and a read comes first decides the value.
 */
#include "orel/gfx/capabilities.h"

#include <cstring>

#include "orel/gfx/graphicsmanager.h"

namespace orel {
namespace gfx {

void CapabilityValue::Reset() {
  kind_ = kEmpty;
  count_ = 0;
  allocator_.Reset();
  memset(&inline_, 0, sizeof(inline_));
  // Swapping with an empty vector releases the old list's memory, which clear() would keep as
  // capacity.
  std::vector<int32_t>().swap(list_);
}

// Resets first, so slots beyond count read as zero. For the same reason values must not point into
// this object's own storage. Only the first four values are kept.
void CapabilityValue::SetInts(Kind kind, const int32_t* values, int count) {
  Reset();
  kind_ = kind;
  for (int i = 0; i < count && i < 4; ++i) inline_.ints[i] = values[i];
}

void CapabilityValue::SetFloats(Kind kind, const float* values, int count) {
  Reset();
  kind_ = kind;
  for (int i = 0; i < count && i < 4; ++i) inline_.floats[i] = values[i];
}

void CapabilityValue::SetInt64(int64_t value) {
  Reset();
  kind_ = kInt64;
  inline_.int64 = value;
}

// values must not be this object's own list, because Reset empties that before the copy is made.
void CapabilityValue::SetList(const std::vector<int32_t>& values) {
  Reset();
  kind_ = kIntList;
  list_ = values;
}

namespace {

// The getter decides what the two names mean. For a list, aux_pname asks for its length; for
// shader precision, pname is the shader type and aux_pname the precision type; the other getters
// ignore aux_pname and have 0 there.
struct RecordSpec {
  GLenum pname;
  GLenum aux_pname;
  CapabilityRecord::Getter getter;
};

using T = CapabilityTable;
constexpr CapabilityRecord::Getter kInt = &T::GetIntCapability;

// Row i fills records_[i], and Read indexes the records by Capability, so the rows must stay in
// the order of that enum. A missing row would shift those after it and leave a null getter at the
// end.
const RecordSpec kRecordSpecs[T::kNumCapabilities] = {
    {GL_ALIASED_LINE_WIDTH_RANGE, 0, &T::GetFloatRangeCapability},
    {GL_ALIASED_POINT_SIZE_RANGE, 0, &T::GetFloatRangeCapability},
    {GL_IMPLEMENTATION_COLOR_READ_FORMAT, 0, kInt},
    {GL_IMPLEMENTATION_COLOR_READ_TYPE, 0, kInt},
    {GL_MAX_3D_TEXTURE_SIZE, 0, kInt},
    {GL_MAX_ARRAY_TEXTURE_LAYERS, 0, kInt},
    {GL_MAX_CLIP_DISTANCES, 0, kInt},
    {GL_MAX_COLOR_ATTACHMENTS, 0, kInt},
    {GL_MAX_COMBINED_COMPUTE_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_COMBINED_TESS_CONTROL_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_COMBINED_TESS_EVALUATION_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 0, kInt},
    {GL_MAX_COMPUTE_IMAGE_UNIFORMS, 0, kInt},
    {GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, 0, kInt},
    {GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, 0, kInt},
    {GL_MAX_COMPUTE_UNIFORM_BLOCKS, 0, kInt},
    {GL_MAX_COMPUTE_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &T::GetIntTripleCapability},
    {GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, 0, kInt},
    {GL_MAX_COMPUTE_WORK_GROUP_SIZE, 0, &T::GetIntTripleCapability},
    {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 0, kInt},
    {GL_MAX_DEBUG_LOGGED_MESSAGES, 0, kInt},
    {GL_MAX_DEBUG_MESSAGE_LENGTH, 0, kInt},
    {GL_MAX_DRAW_BUFFERS, 0, kInt},
    {GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_FRAGMENT_UNIFORM_VECTORS, 0, kInt},
    {GL_MAX_PATCH_VERTICES, 0, kInt},
    {GL_MAX_RENDERBUFFER_SIZE, 0, kInt},
    {GL_MAX_SAMPLE_MASK_WORDS, 0, kInt},
    {GL_MAX_SAMPLES, 0, kInt},
    {GL_MAX_SERVER_WAIT_TIMEOUT, 0, &T::GetInt64Capability},
    {GL_MAX_TESS_CONTROL_INPUT_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_CONTROL_OUTPUT_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS, 0, kInt},
    {GL_MAX_TESS_CONTROL_TOTAL_OUTPUT_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_CONTROL_UNIFORM_BLOCKS, 0, kInt},
    {GL_MAX_TESS_CONTROL_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_EVALUATION_INPUT_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_EVALUATION_OUTPUT_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS, 0, kInt},
    {GL_MAX_TESS_EVALUATION_UNIFORM_BLOCKS, 0, kInt},
    {GL_MAX_TESS_EVALUATION_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_TESS_GEN_LEVEL, 0, kInt},
    {GL_MAX_TESS_PATCH_COMPONENTS, 0, kInt},
    {GL_MAX_TEXTURE_IMAGE_UNITS, 0, kInt},
    {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 0, &T::GetFloatCapability},
    {GL_MAX_TEXTURE_SIZE, 0, kInt},
    {GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS, 0, kInt},
    {GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS, 0, kInt},
    {GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS, 0, kInt},
    {GL_MAX_UNIFORM_BUFFER_BINDINGS, 0, kInt},
    {GL_MAX_VARYING_VECTORS, 0, kInt},
    {GL_MAX_VERTEX_ATTRIBS, 0, kInt},
    {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 0, kInt},
    {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 0, kInt},
    {GL_MAX_VERTEX_UNIFORM_VECTORS, 0, kInt},
    {GL_MAX_VIEWPORT_DIMS, 0, &T::GetIntPairCapability},
    {GL_MAX_VIEWS_OVR, 0, kInt},
    {GL_TRANSFORM_FEEDBACK_VARYING_MAX_LENGTH, 0, kInt},
    {GL_COMPRESSED_TEXTURE_FORMATS, GL_NUM_COMPRESSED_TEXTURE_FORMATS,
     &T::GetIntListCapability},
    {GL_SHADER_BINARY_FORMATS, GL_NUM_SHADER_BINARY_FORMATS, &T::GetIntListCapability},
    {GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, &T::GetShaderPrecisionCapability},
    {GL_FRAGMENT_SHADER, GL_HIGH_INT, &T::GetShaderPrecisionCapability},
    {GL_FRAGMENT_SHADER, GL_LOW_FLOAT, &T::GetShaderPrecisionCapability},
    {GL_FRAGMENT_SHADER, GL_LOW_INT, &T::GetShaderPrecisionCapability},
    {GL_FRAGMENT_SHADER, GL_MEDIUM_FLOAT, &T::GetShaderPrecisionCapability},
    {GL_FRAGMENT_SHADER, GL_MEDIUM_INT, &T::GetShaderPrecisionCapability},
    {GL_VERTEX_SHADER, GL_HIGH_FLOAT, &T::GetShaderPrecisionCapability},
    {GL_VERTEX_SHADER, GL_HIGH_INT, &T::GetShaderPrecisionCapability},
    {GL_VERTEX_SHADER, GL_LOW_FLOAT, &T::GetShaderPrecisionCapability},
    {GL_VERTEX_SHADER, GL_LOW_INT, &T::GetShaderPrecisionCapability},
    {GL_VERTEX_SHADER, GL_MEDIUM_FLOAT, &T::GetShaderPrecisionCapability},
    {GL_VERTEX_SHADER, GL_MEDIUM_INT, &T::GetShaderPrecisionCapability},
};

}  // namespace

// Makes no GL calls; the values stay unset until a record is first read or set.
CapabilityTable::CapabilityTable() {
  for (int i = 0; i < kNumCapabilities; ++i) {
    records_[i].pname = kRecordSpecs[i].pname;
    records_[i].aux_pname = kRecordSpecs[i].aux_pname;
    records_[i].getter = kRecordSpecs[i].getter;
    records_[i].is_default = false;
  }
}

// Returns a reference into the table. The capability is used as an index without a range check, so
// it must be below kNumCapabilities. Threads that ask for the same record at once wait until the
// first has filled it.
const CapabilityValue& CapabilityTable::Read(GraphicsManager* manager, Capability capability) {
  CapabilityRecord* record = &records_[capability];
  // The first reader makes the GL calls, so it needs a current context; later readers do not.
  std::call_once(record->once, [manager, record] { record->getter(manager, record); });
  return record->value;
}

// Supplies a value without asking GL. It must come before the first read of the record; after that
// the once flag is spent and the call changes nothing.
void CapabilityTable::SetIntCapability(CapabilityRecord* record, int32_t value) {
  std::call_once(record->once,
                 [record, value] { record->value.SetInts(CapabilityValue::kInt, &value, 1); });
}

void CapabilityTable::SetIntTripleCapability(CapabilityRecord* record,
                                             const int32_t (&values)[3]) {
  // Capturing the array by reference is sound because call_once runs the lambda before it returns,
  // if it runs it at all.
  std::call_once(record->once, [record, &values] {
    record->value.SetInts(CapabilityValue::kIntTriple, values, 3);
  });
}

// Runs a query so that an error it raises does not show up later as the caller's. The manager's
// error checking is off meanwhile and then returns to its former setting, whether that was on or
// off.
template <typename Query>
void CapabilityTable::RunQuery(GraphicsManager* manager, Query query) {
  const bool error_checking = manager->error_checking_enabled_;
  // An error already pending in GL is moved to tracked_error_ before the query, since the call
  // that drops the query's error would otherwise swallow it. An error tracked earlier is not
  // overwritten.
  if (manager->tracked_error_ == GL_NO_ERROR) manager->tracked_error_ = manager->CallGetError();
  manager->error_checking_enabled_ = false;
  query();
  manager->CallGetError();  // Drops the error of the query itself.
  manager->error_checking_enabled_ = error_checking;
}

// A getter whose entry point did not resolve leaves the zeros of its local storage:
// the host's binding lacks some of these functions.
#define OREL_HAS_ENTRY(manager, name) \
  ((manager)->GetEntry(GraphicsManager::kEntry##name).function != nullptr)

void CapabilityTable::GetIntCapability(GraphicsManager* manager, CapabilityRecord* record) {
  // GL leaves the output untouched when it rejects a name, so an unsupported limit reads as 0.
  GLint value = 0;
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetIntegerv)) manager->GetIntegerv(record->pname, &value);
    record->value.SetInts(CapabilityValue::kInt, &value, 1);
  });
}

void CapabilityTable::GetInt64Capability(GraphicsManager* manager, CapabilityRecord* record) {
  // The server wait timeout, the one row that uses this getter, is a 64-bit quantity in GL and may
  // not fit in 32 bits.
  GLint64 value = 0;
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetInteger64v)) manager->GetInteger64v(record->pname, &value);
    record->value.SetInt64(value);
  });
}

void CapabilityTable::GetFloatCapability(GraphicsManager* manager, CapabilityRecord* record) {
  GLfloat value = 0.f;
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetFloatv)) manager->GetFloatv(record->pname, &value);
    record->value.SetFloats(CapabilityValue::kFloat, &value, 1);
  });
}

void CapabilityTable::GetFloatRangeCapability(GraphicsManager* manager,
                                              CapabilityRecord* record) {
  // GL writes the smallest and the largest supported value, in that order, so the buffer needs two
  // slots.
  GLfloat values[2] = {0.f, 0.f};
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetFloatv)) manager->GetFloatv(record->pname, values);
    record->value.SetFloats(CapabilityValue::kFloatRange, values, 2);
  });
}

void CapabilityTable::GetIntPairCapability(GraphicsManager* manager, CapabilityRecord* record) {
  // Used for the viewport limits, where GL returns the maximum width and then the maximum height.
  GLint values[2] = {0, 0};
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetIntegerv)) manager->GetIntegerv(record->pname, values);
    record->value.SetInts(CapabilityValue::kIntPair, values, 2);
  });
}

void CapabilityTable::GetIntTripleCapability(GraphicsManager* manager,
                                             CapabilityRecord* record) {
  GLint values[3] = {0, 0, 0};
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetIntegeri_v)) {
      // The work group limits are indexed state: each call returns one dimension, so x, y and z
      // take three calls.
      for (GLuint i = 0; i < 3; ++i) manager->GetIntegeri_v(record->pname, i, &values[i]);
    }
    record->value.SetInts(CapabilityValue::kIntTriple, values, 3);
  });
}

// Asks for the length first and then for the elements. A length of 0 skips the second query and
// stores an empty list.
void CapabilityTable::GetIntListCapability(GraphicsManager* manager, CapabilityRecord* record) {
  RunQuery(manager, [&] {
    GLint count = 0;
    std::vector<int32_t> list;
    if (OREL_HAS_ENTRY(manager, GetIntegerv)) {
      manager->GetIntegerv(record->aux_pname, &count);
      if (count > 0) {
        // GL is not told the size of the buffer, so it must already have room for count elements.
        // With a count of 3 the list starts as three zeros, which GL then overwrites.
        list.assign(static_cast<size_t>(count), 0);
        manager->GetIntegerv(record->pname, list.data());
      }
    }
    record->value.SetList(list);
  });
}

void CapabilityTable::GetShaderPrecisionCapability(GraphicsManager* manager,
                                                   CapabilityRecord* record) {
  GLint values[3] = {0, 0, 0};
  RunQuery(manager, [&] {
    if (OREL_HAS_ENTRY(manager, GetShaderPrecisionFormat)) {
      // GL writes the two range exponents to values[0] and values[1] and the precision in bits to
      // values[2]. An IEEE single-precision float gives 127, 127 and 23.
      manager->GetShaderPrecisionFormat(record->pname, record->aux_pname, values, &values[2]);
    }
    record->value.SetInts(CapabilityValue::kShaderPrecision, values, 3);
  });
}

#undef OREL_HAS_ENTRY

}  // namespace gfx
}  // namespace orel
