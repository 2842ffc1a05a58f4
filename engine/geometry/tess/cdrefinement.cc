#include "engine/geometry/tess/cdrefinement.h"

#include <unordered_set>
#include <utility>

#include "engine/geometry/tess/robust_predicates.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

bool SegEqual::operator()(const Seg& a, const Seg& b) const {
  const uint16_t a_lo = a.first < a.second ? a.first : a.second;
  const uint16_t a_hi = a.first < a.second ? a.second : a.first;
  const uint16_t b_lo = b.first < b.second ? b.first : b.second;
  const uint16_t b_hi = b.first < b.second ? b.second : b.first;
  return a_lo == b_lo && a_hi == b_hi;
}

Seg GetSeg(const uint16_t* tri, int k) { return Seg{tri[k], tri[(k + 1) % 3]}; }

bool IsValidTri(const uint16_t* tri) {
  return tri[0] != tri[1] && tri[1] != tri[2] && tri[2] != tri[0];
}

bool SameTri(const uint16_t* a, const uint16_t* b) {
  for (int i = 0; i < 3; ++i) {
    if (a[i] != b[0] && a[i] != b[1] && a[i] != b[2]) return false;
  }
  return true;
}

bool FindVertex(const uint16_t* tri, uint16_t v, int* k) {
  for (int i = 0; i < 3; ++i) {
    if (tri[i] == v) {
      *k = i;
      return true;
    }
  }
  *k = 3;
  return false;
}

std::string TriToString(const uint16_t* tri) {
  return StringPrintf("(%i, %i, %i)", tri[0], tri[1], tri[2]);
}

namespace {

// x % d for 32-bit x and a fixed divisor d > 0, without a division where the compiler
// has 128-bit integers (the remainder computed directly from the fraction x / d in
// 64-bit fixed point, exact for every 32-bit x and d).
class Modulus {
 public:
  explicit Modulus(uint32_t d = 1) : d_(d) {
#if defined(__SIZEOF_INT128__)
    m_ = ~uint64_t{0} / d + 1;
#endif
  }
  uint32_t Of(uint32_t x) const {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 U128;
    const uint64_t fraction = m_ * x;
    return static_cast<uint32_t>((static_cast<U128>(fraction) * d_) >> 64);
#else
    return x % d_;
#endif
  }

 private:
  uint32_t d_;
#if defined(__SIZEOF_INT128__)
  uint64_t m_;
#endif
};

}  // namespace

// The work list of segments: an unordered set of segments (hash `SegHash`, undirected
// equality, maximum load factor 1) in flat arrays. Its order is the one the standard
// library's node-based set gives for the same sequence of insertions and removals of
// the first element, which the flip sequence of `Refine` depends on: nodes are linked
// bucket by bucket, a node joins the front of its bucket, a bucket that becomes
// non-empty joins the front of the list, and a rehash (at the bucket counts the
// library's own prime policy picks) relinks the nodes front to back in the same way.
class CDR::WorkList {
 public:
  WorkList() : buckets_(1, kNil), policy_(1.0f) { nodes_.push_back(Node{Seg{}, 0, 0, kNil}); }

  // Back to the state of a fresh list, keeping the allocated room.
  void Reset() {
    nodes_.assign(1, Node{Seg{}, 0, 0, kNil});
    free_ = kNil;
    buckets_.assign(1, kNil);
    bucket_mod_ = Modulus(1);
    count_ = 0;
    policy_ = std::__detail::_Prime_rehash_policy(1.0f);
  }

  bool empty() const { return count_ == 0; }

  void Insert(const Seg& seg) {
    const uint32_t code = static_cast<uint32_t>(SegHash()(seg));
    uint32_t bkt = Bucket(code);
    if (count_ > 0 && Contains(bkt, code, seg)) return;
    // The policy only acts (and changes its state) once the count passes its threshold.
    if (count_ + 1 > policy_._M_state()) {
      const std::pair<bool, size_t> rehash = policy_._M_need_rehash(buckets_.size(), count_, 1);
      if (rehash.first) {
        Rehash(rehash.second);
        bkt = Bucket(code);
      }
    }
    uint32_t n;
    if (free_ != kNil) {
      n = free_;
      free_ = nodes_[n].next;
    } else {
      n = static_cast<uint32_t>(nodes_.size());
      nodes_.push_back(Node{});
    }
    nodes_[n].seg = seg;
    nodes_[n].code = code;
    nodes_[n].bkt = bkt;
    if (buckets_[bkt] != kNil) {
      nodes_[n].next = nodes_[buckets_[bkt]].next;
      nodes_[buckets_[bkt]].next = n;
    } else {
      nodes_[n].next = nodes_[kHead].next;
      nodes_[kHead].next = n;
      if (nodes_[n].next != kNil) buckets_[nodes_[nodes_[n].next].bkt] = n;
      buckets_[bkt] = kHead;
    }
    ++count_;
  }

  // The segment PopFront would return.
  const Seg& Front() const { return nodes_[nodes_[kHead].next].seg; }

  Seg PopFront() {
    const uint32_t n = nodes_[kHead].next;
    const uint32_t bkt = nodes_[n].bkt;
    const uint32_t next = nodes_[n].next;
    if (next == kNil || nodes_[next].bkt != bkt) {
      if (next != kNil) buckets_[nodes_[next].bkt] = kHead;
      buckets_[bkt] = kNil;
    }
    nodes_[kHead].next = next;
    nodes_[n].next = free_;
    free_ = n;
    --count_;
    return nodes_[n].seg;
  }

 private:
  struct Node {
    Seg seg;
    uint32_t code;
    uint32_t bkt;  // code modulo the bucket count
    uint32_t next;
  };
  static constexpr uint32_t kNil = 0xFFFFFFFFu;
  // Node 0 stands before the first node.
  static constexpr uint32_t kHead = 0;

  // Bucket counts stay far below 2^32 (one node per distinct segment at most).
  uint32_t Bucket(uint32_t code) const { return bucket_mod_.Of(code); }

  bool Contains(uint32_t bkt, uint32_t code, const Seg& seg) const {
    if (buckets_[bkt] == kNil) return false;
    for (uint32_t p = nodes_[buckets_[bkt]].next;; p = nodes_[p].next) {
      if (nodes_[p].code == code && SegEqual()(nodes_[p].seg, seg)) return true;
      const uint32_t next = nodes_[p].next;
      if (next == kNil || nodes_[next].bkt != bkt) return false;
    }
  }

  void Rehash(size_t bucket_count) {
    std::vector<uint32_t>& fresh = spare_buckets_;
    fresh.assign(bucket_count, kNil);
    const Modulus mod(static_cast<uint32_t>(bucket_count));
    uint32_t p = nodes_[kHead].next;
    nodes_[kHead].next = kNil;
    size_t front_bkt = 0;
    while (p != kNil) {
      const uint32_t next = nodes_[p].next;
      const uint32_t bkt = mod.Of(nodes_[p].code);
      nodes_[p].bkt = bkt;
      if (fresh[bkt] == kNil) {
        nodes_[p].next = nodes_[kHead].next;
        nodes_[kHead].next = p;
        fresh[bkt] = kHead;
        if (nodes_[p].next != kNil) fresh[front_bkt] = p;
        front_bkt = bkt;
      } else {
        nodes_[p].next = nodes_[fresh[bkt]].next;
        nodes_[fresh[bkt]].next = p;
      }
      p = next;
    }
    buckets_.swap(fresh);
    bucket_mod_ = mod;
  }

  std::vector<Node> nodes_;
  uint32_t free_ = kNil;
  // Per bucket: the node before its first node, or kNil when empty.
  std::vector<uint32_t> buckets_;
  // The bucket array a rehash fills (the former one afterwards).
  std::vector<uint32_t> spare_buckets_;
  // Remainders by the bucket count.
  Modulus bucket_mod_;
  size_t count_ = 0;
  // The standard library's own growth policy, so the bucket counts are the same.
  std::__detail::_Prime_rehash_policy policy_;
};

struct CDR::Buffers {
  std::vector<float> positions;
  std::vector<SegSlot> seg_slots;
  std::vector<Seg> init_segs;
  std::unique_ptr<WorkList> segs_to_check = std::make_unique<WorkList>();
  std::vector<uint32_t> newest;
  std::vector<uint32_t> older;
  std::vector<uint32_t> bucket_of;
  // Index counts and the bucket counts a node-based table reserved for them picks.
  static constexpr size_t kBucketMemo = 64;
  size_t memo_indices[kBucketMemo] = {};
  size_t memo_buckets[kBucketMemo] = {};
  bool lent = false;

  void Swap(CDR* cdr) {
    positions.swap(cdr->positions_);
    seg_slots.swap(cdr->seg_slots_);
    init_segs.swap(cdr->init_segs_);
    segs_to_check.swap(cdr->segs_to_check_);
    newest.swap(cdr->newest_);
    older.swap(cdr->older_);
    bucket_of.swap(cdr->bucket_of_);
  }
};

CDR::Buffers& CDR::ThreadBuffers() {
  thread_local Buffers buffers;
  return buffers;
}

CDR::~CDR() {
  if (!borrowed_) return;
  Buffers& buffers = ThreadBuffers();
  buffers.Swap(this);
  buffers.lent = false;
}

CDR::CDR(Mesh* mesh) : mesh_(mesh) {
  CV_EXPECT(!mesh_->idx.empty());
  CV_EXPECT(mesh_->idx.size() % 3 == 0);
  Buffers& buffers = ThreadBuffers();
  if (mesh_->idx.size() <= kBorrowedIndexLimit && !buffers.lent) {
    buffers.Swap(this);
    buffers.lent = true;
    borrowed_ = true;
    segs_to_check_->Reset();
  } else {
    segs_to_check_ = std::make_unique<WorkList>();
  }
  ntris_ = static_cast<uint32_t>(mesh_->idx.size() / 3);
  // At most three segments per triangle are registered at once, about two when the
  // triangles share their sides as in a tessellated outline: 4/3 slots per index keep
  // the table at most half full then, and at most three quarters full always.
  seg_bits_ = 4;
  while ((size_t{1} << seg_bits_) < mesh_->idx.size() + mesh_->idx.size() / 3) ++seg_bits_;
  seg_slots_.assign(size_t{1} << seg_bits_, SegSlot{kEmptyKey, 0, {0, 0}});
  indices_ = mesh_->idx.data();
  // The positions, packed: the predicates read them at random.
  positions_.resize(2 * mesh_->verts.size());
  for (size_t v = 0; v < mesh_->verts.size(); ++v) {
    positions_[2 * v] = mesh_->verts[v].position.x;
    positions_[2 * v + 1] = mesh_->verts[v].position.y;
  }
  Init();
  RobustPredicates::Init();
}

const float* CDR::Position(uint16_t v) const { return &positions_[2 * size_t{v}]; }

uint32_t CDR::KeyOf(const Seg& seg) {
  const uint32_t lo = seg.first < seg.second ? seg.first : seg.second;
  const uint32_t hi = seg.first < seg.second ? seg.second : seg.first;
  return (lo << 16) | hi;
}

size_t CDR::HomeOf(uint32_t key) const {
  return static_cast<size_t>((key * 0x9E3779B1u) >> (32 - seg_bits_));
}

CDR::SegSlot* CDR::FindSeg(const Seg& seg) { return FindKey(KeyOf(seg)); }

CDR::SegSlot* CDR::FindKey(uint32_t key) {
  const size_t mask = seg_slots_.size() - 1;
  for (size_t i = HomeOf(key);; i = (i + 1) & mask) {
    SegSlot& slot = seg_slots_[i];
    if (slot.key == key) return &slot;
    if (slot.key == kEmptyKey) return nullptr;
  }
}

CDR::SegSlot* CDR::FindOrAddSeg(const Seg& seg) {
  const uint32_t key = KeyOf(seg);
  const size_t mask = seg_slots_.size() - 1;
  for (size_t i = HomeOf(key);; i = (i + 1) & mask) {
    SegSlot& slot = seg_slots_[i];
    if (slot.key == key) return &slot;
    if (slot.key == kEmptyKey) {
      slot.key = key;
      slot.count = 0;
      if (initializing_) init_segs_.push_back(seg);
      return &slot;
    }
  }
}

void CDR::EraseSeg(SegSlot* slot) {
  const size_t mask = seg_slots_.size() - 1;
  size_t hole = static_cast<size_t>(slot - seg_slots_.data());
  seg_slots_[hole].key = kEmptyKey;
  // Move later members of the probe run back into the hole where their home allows.
  for (size_t i = (hole + 1) & mask; seg_slots_[i].key != kEmptyKey; i = (i + 1) & mask) {
    const size_t home = HomeOf(seg_slots_[i].key);
    // The entry may move to the hole when the hole lies cyclically in [home, i).
    const bool movable = ((i - home) & mask) >= ((i - hole) & mask);
    if (movable) {
      seg_slots_[hole] = seg_slots_[i];
      seg_slots_[i].key = kEmptyKey;
      hole = i;
    }
  }
}

void CDR::Init() {
  initializing_ = true;
  init_segs_.clear();
  init_segs_.reserve(mesh_->idx.size());
  for (uint32_t n = 0; n < ntris_; ++n) {
    if (IsValidTri(indices_ + 3 * n)) AddTri(indices_ + 3 * n, n);
  }
  initializing_ = false;
  QueueInitialSegments();
}

void CDR::QueueInitialSegments() {
  // A node-based table with one bucket per reserved element links its nodes bucket by
  // bucket: the bucket filled most recently first, and in a bucket the newest node
  // first. The bucket count is the one such a table picks when asked to reserve room
  // for the index list.
  const size_t indices = mesh_->idx.size();
  Buffers& memo = ThreadBuffers();
  const size_t slot = (indices / 3) % Buffers::kBucketMemo;
  size_t buckets = memo.memo_buckets[slot];
  if (memo.memo_indices[slot] != indices || buckets == 0) {
    std::unordered_set<uint32_t> sizing;
    sizing.max_load_factor(1.0f);
    sizing.reserve(indices);
    buckets = sizing.bucket_count();
    memo.memo_indices[slot] = indices;
    memo.memo_buckets[slot] = buckets;
  }
  const size_t n = init_segs_.size();
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  std::vector<uint32_t>& newest = newest_;
  std::vector<uint32_t>& older = older_;
  std::vector<uint32_t>& bucket_of = bucket_of_;
  newest.assign(buckets, kNone);
  older.resize(n);
  bucket_of.resize(n);
  const Modulus mod(static_cast<uint32_t>(buckets));
  for (size_t r = 0; r < n; ++r) {
    const size_t b = mod.Of(static_cast<uint32_t>(SegHash()(init_segs_[r])));
    bucket_of[r] = static_cast<uint32_t>(b);
    older[r] = newest[b];
    newest[b] = static_cast<uint32_t>(r);
  }
  // Inserted one by one into the work set (growing as it goes, without a reserve that
  // would change its bucket layout and so its order).
  for (size_t r = n; r-- > 0;) {
    // Each bucket is emitted once, at its oldest segment, newest first.
    if (older[r] != kNone) continue;
    for (uint32_t q = newest[bucket_of[r]]; q != kNone; q = older[q]) {
      segs_to_check_->Insert(init_segs_[q]);
    }
  }
  init_segs_.clear();
  if (!borrowed_) init_segs_.shrink_to_fit();
}

bool CDR::Registrable(const uint16_t* tri) const {
  const float* a = Position(tri[0]);
  const float* b = Position(tri[1]);
  const float* c = Position(tri[2]);
  const float p1 = (b[0] - a[0]) * (c[1] - b[1]);
  const float p2 = (b[1] - a[1]) * (c[0] - b[0]);
  const float cross = p1 - p2;
  return cross > 0.01f;
}

void CDR::AddTri(uint16_t* tri, uint32_t n) {
  // Adding slots never moves others, so the slots found here stay valid below.
  SegSlot* found[3];
  for (int k = 0; k < 3; ++k) {
    found[k] = FindSeg(GetSeg(tri, k));
    if (found[k] != nullptr && found[k]->count >= 2) return;
  }
  if (!Registrable(tri)) return;
  for (int k = 0; k < 3; ++k) {
    SegSlot* slot = found[k] != nullptr ? found[k] : FindOrAddSeg(GetSeg(tri, k));
    if (slot->count >= 2) {
      // Cannot happen: the loop above refused segments that are full.
      RuntimeError(FormatErrorLocation("Unable to complete triangle for segment.", "GetTrisForSeg",
                                       __FILE__, __LINE__));
    }
    slot->tri[slot->count++] = n;
  }
}

int CDR::GetTrisForSeg(const Seg& seg, uint16_t** a, uint16_t** b, SegSlot** slot) {
  SegSlot* entries = FindSeg(seg);
  *slot = entries;
  if (entries == nullptr || entries->count == 0) return 0;
  for (uint32_t i = 0; i < entries->count; ++i) {
    Expect(entries->tri[i] < ntris_, "ai->second < ntris_", "GetTrisForSeg", __FILE__, __LINE__);
    uint16_t* tri = indices_ + 3 * entries->tri[i];
    if (i == 0) {
      *a = tri;
    } else {
      *b = tri;
    }
  }
  if (entries->count == 1) return 1;
  if (SameTri(*a, *b)) {
    SLOG(kLogError, "found duplicate tris %s, %s\n", TriToString(*a).c_str(),
         TriToString(*b).c_str());
    return 0;
  }
  return 2;
}

int CDR::FarCorner(const uint16_t* tri, const Seg& seg) {
  if (tri[0] != seg.first && tri[0] != seg.second) return 0;
  return tri[1] != seg.first && tri[1] != seg.second ? 1 : 2;
}

bool CDR::ShouldFlip_Circle(const uint16_t* a, const uint16_t* b, int q) const {
  return RobustPredicates::incircle_sign(Position(a[0]), Position(a[1]), Position(a[2]),
                                         Position(b[q])) > 0;
}

// The two triangles run along their shared segment in opposite directions and their
// far vertices lie strictly on opposite sides of it (exactly decided). Only then does
// a flip change them; a flip is never made otherwise.
bool CDR::OnOppositeSides(const uint16_t* a, const uint16_t* b, int p, int q) const {
  const uint16_t s1 = a[(p + 1) % 3];
  const uint16_t s2 = a[(p + 2) % 3];
  // In b the far vertex must follow s1, as it does when b runs s2 -> s1.
  if (b[(q + 2) % 3] != s1) return false;
  const float* ps1 = Position(s1);
  const float* ps2 = Position(s2);
  const int side_p = RobustPredicates::orient2d_sign(ps1, ps2, Position(a[p]));
  const int side_q = RobustPredicates::orient2d_sign(ps1, ps2, Position(b[q]));
  return side_p != 0 && side_q != 0 && side_p != side_q;
}

void CDR::Flip(uint16_t* a, uint16_t* b, int p, int q) {
  // b runs s2 -> s1 -> q (checked by OnOppositeSides).
  const uint16_t vp = a[p];
  const uint16_t vs1 = a[(p + 1) % 3];
  const uint16_t vq = b[q];
  const uint16_t vs2 = b[(q + 1) % 3];
  a[0] = vp;
  a[1] = vs1;
  a[2] = vq;
  b[0] = vq;
  b[1] = vs2;
  b[2] = vp;
}

void CDR::FlipRegistered(uint16_t* a, uint16_t* b, int p, int q, SegSlot* shared) {
  // The same registrations as removing a and b, flipping, then adding a and b again,
  // with each segment looked up once. Both are registered on `shared` and on their other
  // sides; the flip's four vertices are distinct, so the six segments below are too.
  const uint32_t na = static_cast<uint32_t>((a - indices_) / 3);
  const uint32_t nb = static_cast<uint32_t>((b - indices_) / 3);
  CV_EXPECT(shared->count == 2 && na < ntris_ && nb < ntris_);
  Flip(a, b, p, q);
  // Now a = (p, s1, q) and b = (q, s2, p): a's first two sides and b's first two are the
  // outline of the pair, the third side of each is the new diagonal.
  SegSlot* outer[4] = {FindSeg(GetSeg(a, 0)), FindSeg(GetSeg(a, 1)), FindSeg(GetSeg(b, 0)),
                       FindSeg(GetSeg(b, 1))};
  for (SegSlot* slot : outer) {
    CV_EXPECT(slot != nullptr);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < slot->count; ++i) {
      if (slot->tri[i] != na && slot->tri[i] != nb) slot->tri[kept++] = slot->tri[i];
    }
    slot->count = kept;
  }
  // Adding never moves slots; `shared` keeps its key until it is erased below.
  SegSlot* diagonal = FindSeg(GetSeg(a, 2));
  if (outer[0]->count < 2 && outer[1]->count < 2 && (diagonal == nullptr || diagonal->count < 2) &&
      Registrable(a)) {
    if (diagonal == nullptr) diagonal = FindOrAddSeg(GetSeg(a, 2));
    outer[0]->tri[outer[0]->count++] = na;
    outer[1]->tri[outer[1]->count++] = na;
    diagonal->tri[diagonal->count++] = na;
  }
  if (outer[2]->count < 2 && outer[3]->count < 2 && (diagonal == nullptr || diagonal->count < 2) &&
      Registrable(b)) {
    if (diagonal == nullptr) diagonal = FindOrAddSeg(GetSeg(b, 2));
    outer[2]->tri[outer[2]->count++] = nb;
    outer[3]->tri[outer[3]->count++] = nb;
    diagonal->tri[diagonal->count++] = nb;
  }
  // Erasing moves slots: the emptied sides of the outline are found again by key.
  uint32_t emptied[4];
  int nemptied = 0;
  for (SegSlot* slot : outer) {
    if (slot->count == 0) emptied[nemptied++] = slot->key;
  }
  EraseSeg(shared);
  for (int i = 0; i < nemptied; ++i) EraseSeg(FindKey(emptied[i]));
}

void CDR::Refine() {
  uint32_t count = 0;
  while (!segs_to_check_->empty()) {
    ++count;
    const Seg seg = segs_to_check_->PopFront();
    // Most segments need no flip, and then the next one examined is the list's front:
    // start loading its table slot now.
    if (!segs_to_check_->empty()) {
      __builtin_prefetch(&seg_slots_[HomeOf(KeyOf(segs_to_check_->Front()))]);
    }
    uint16_t* a = nullptr;
    uint16_t* b = nullptr;
    SegSlot* shared = nullptr;
    if (GetTrisForSeg(seg, &a, &b, &shared) != 2) continue;
    // a and b share exactly the segment's two vertices; p and q are their other corners.
    const int p = FarCorner(a, seg);
    const int q = FarCorner(b, seg);
    if (ShouldFlip_Circle(a, b, q) && OnOppositeSides(a, b, p, q)) {
      FlipRegistered(a, b, p, q, shared);
      // a's sides then b's, alternating. b's third side is the new diagonal, which a's
      // third side has just queued: inserting it again would change nothing.
      segs_to_check_->Insert(GetSeg(a, 0));
      segs_to_check_->Insert(GetSeg(b, 0));
      segs_to_check_->Insert(GetSeg(a, 1));
      segs_to_check_->Insert(GetSeg(b, 1));
      segs_to_check_->Insert(GetSeg(a, 2));
    }
    if (count > kMaxIterations) {
      SLOG(kLogError, "unbounded interations in CDR!");
      return;
    }
  }
}

}  // namespace corvane
