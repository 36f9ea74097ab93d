/*
 * Turns a match recording into bytes and back. Write serialises the body first, then puts a header
 * before it with the magic, format version, build id, body length and checksum. Read checks that
 * header in the same order and parses the body only once its length and checksum agree. WriteBody
 * and ReadBody are mirror images, field by field, over the Writer and Reader helpers. Failures
 * come back as a ReadError with a message, not as exceptions of this code's own.
 */
#include "game/replay/Recording.h"

#include <algorithm>
#include <cstring>

namespace replay {
namespace {

// Appends values to out with no padding, tags or alignment, so the order of calls is the whole
// layout.
class Writer {
 public:
  void Bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  template <class T>
  void Raw(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    Bytes(b, sizeof(T));  // the game runs on little-endian machines only
  }
  void U8(uint8_t v) { Raw(v); }
  void U32(uint32_t v) { Raw(v); }
  void U64(uint64_t v) { Raw(v); }
  void I64(int64_t v) { Raw(v); }
  void F32(float v) { Raw(v); }
  void F64(double v) { Raw(v); }
  // A text is a 32-bit length followed by its bytes without a terminator: "cap" takes 4 + 3 = 7
  // bytes.
  void Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  std::string out;
};

// Every read checks what is left; the first failure sticks and names its reason.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool Bytes(void* p, size_t n) {
    if (failed_) return false;
    // pos_ never exceeds the size, so the subtraction can't wrap, whereas pos_ + n could for a
    // huge n.
    if (in_.size() - pos_ < n) return Fail(ReadError::Damaged, "its contents end before their last field");
    std::memcpy(p, in_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  template <class T>
  T Raw() {
    // Stays zero when the read fails, so callers may read several fields in a row and test
    // failed() afterwards.
    T v{};
    Bytes(&v, sizeof(T));
    return v;
  }
  uint8_t U8() { return Raw<uint8_t>(); }
  uint32_t U32() { return Raw<uint32_t>(); }
  uint64_t U64() { return Raw<uint64_t>(); }
  int64_t I64() { return Raw<int64_t>(); }
  float F32() { return Raw<float>(); }
  double F64() { return Raw<double>(); }
  std::string Str(const char* what) {
    const uint32_t n = U32();
    if (failed_) return {};
    // The length is checked before the string is built, so a damaged length can't cause a huge
    // allocation.
    if (n > kMaxStringBytes || n > Left()) {
      Fail(ReadError::AbsurdSize, std::string(what) + " is " + std::to_string(n) + " bytes long");
      return {};
    }
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  // A count of items of at least `minBytes` each must fit in what is left.
  uint32_t Count(const char* what, size_t minBytes) {
    // The product is taken in 64 bits so that a large count can't wrap to a small one. For
    // example, 100 frame times of 16 bytes need 1600 bytes left. A failure gives 0, so the
    // caller's loop doesn't run.
    const uint32_t n = U32();
    if (!failed_ && static_cast<uint64_t>(n) * minBytes > Left())
      Fail(ReadError::AbsurdSize, std::to_string(n) + " " + what + " cannot fit in " + std::to_string(Left()) + " bytes");
    return failed_ ? 0 : n;
  }
  // Returns false so that callers can write "return rd.Fail(...)". Later failures keep the first
  // reason, which is the one nearest the cause.
  bool Fail(ReadError e, std::string why) {
    if (!failed_) {
      failed_ = true;
      error_ = e;
      why_ = std::move(why);
    }
    return false;
  }
  size_t Left() const { return in_.size() - pos_; }
  bool failed() const { return failed_; }
  ReadError error() const { return error_; }
  const std::string& why() const { return why_; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  bool failed_ = false;
  ReadError error_ = ReadError::Damaged;
  std::string why_;
};

// ReadBody must read exactly this sequence with the same widths. Read accepts kFormatVersion
// alone, so a change of layout needs a new number there, or older files would be misread.
void WriteBody(Writer& w, const Recording& r) {
  w.U64(r.seed);
  w.U32(r.matchNumber);
  w.Str(r.arena);
  w.U32(static_cast<uint32_t>(r.outfits.size()));
  for (const std::string& o : r.outfits) w.Str(o);
  const ClockStart& c = r.clock;
  w.F64(c.time), w.F64(c.unscaledTime), w.F64(c.fixedTime), w.F64(c.realtime), w.F64(c.accumulator);
  w.F32(c.deltaTime), w.F32(c.unscaledDeltaTime), w.F32(c.timeScale);
  w.I64(c.frameCount);
  for (uint64_t s : r.random) w.U64(s);
  w.I64(r.unixSeconds);
  w.U8(r.realClock ? 1 : 0);
  w.U32(static_cast<uint32_t>(r.stored.size()));
  for (const auto& [key, value] : r.stored) {
    w.Str(key);
    // The variant's index is the kind on file: 0 for int, 1 for float, 2 for text. Reordering the
    // alternatives of StoredValue would change the format.
    w.U8(static_cast<uint8_t>(value.index()));
    if (const int* i = std::get_if<int>(&value)) w.Raw(*i);
    else if (const float* f = std::get_if<float>(&value)) w.F32(*f);
    else w.Str(std::get<std::string>(value));
  }
  w.I64(r.playFrame);
  w.I64(r.endFrame);
  // Input as frame gaps: a match's samples come a few frames apart.
  w.U32(static_cast<uint32_t>(r.input.size()));
  // The first gap counts from the clock's starting frame: with a start at 100, samples at frames
  // 103 and 107 are stored as 3 and 4.
  int64_t last = r.clock.frameCount;
  for (const InputSample& s : r.input) {
    w.I64(s.frame - last);
    last = s.frame;
    w.F32(s.moveX), w.F32(s.moveY), w.F32(s.attack);
    // Bit 0 is move2D and bit 1 is attack2D, so 3 means both and no higher value is valid.
    w.U8(static_cast<uint8_t>((s.move2D ? 1 : 0) | (s.attack2D ? 2 : 0)));
  }
  w.U32(static_cast<uint32_t>(r.frameTimes.size()));
  for (const FrameTime& f : r.frameTimes) w.F64(f.seconds), w.F64(f.realtime);
  w.U32(static_cast<uint32_t>(r.poses.size()));
  for (const PoseHash& p : r.poses) w.U32(p.step), w.U64(p.hash);
  w.Str(r.line);
}

// Expects an empty Recording, since lists are appended to and a stored key already present is an
// error. Reads after a failure yield zeros, so the value checks ask failed() first to keep the
// original reason.
bool ReadBody(Reader& rd, Recording& r) {
  r.seed = rd.U64();
  r.matchNumber = rd.U32();
  r.arena = rd.Str("the arena's name");
  const uint32_t outfits = rd.Count("outfits", 4);
  for (uint32_t i = 0; i < outfits && !rd.failed(); ++i) r.outfits.push_back(rd.Str("an outfit's name"));
  ClockStart& c = r.clock;
  // The comma operator fixes the order of these reads from left to right, which the layout depends
  // on.
  c.time = rd.F64(), c.unscaledTime = rd.F64(), c.fixedTime = rd.F64(), c.realtime = rd.F64(), c.accumulator = rd.F64();
  c.deltaTime = rd.F32(), c.unscaledDeltaTime = rd.F32(), c.timeScale = rd.F32();
  c.frameCount = rd.I64();
  for (uint64_t& s : r.random) s = rd.U64();
  r.unixSeconds = rd.I64();
  const uint8_t realClock = rd.U8();
  if (!rd.failed() && realClock > 1) return rd.Fail(ReadError::Damaged, "its clock kind is " + std::to_string(realClock));
  r.realClock = realClock == 1;
  // The smallest entry is 9 bytes: 4 for an empty key's length, 1 for the kind and 4 for an int, a
  // float or an empty text's length.
  const uint32_t stored = rd.Count("stored values", 9);
  for (uint32_t i = 0; i < stored && !rd.failed(); ++i) {
    std::string key = rd.Str("a stored key");
    const uint8_t kind = rd.U8();
    if (rd.failed()) break;
    StoredValue value;
    if (kind == 0) value = rd.Raw<int>();
    else if (kind == 1) value = rd.F32();
    else if (kind == 2) value = rd.Str("a stored text");
    else return rd.Fail(ReadError::Damaged, "stored value '" + key + "' has kind " + std::to_string(kind));
    if (!r.stored.emplace(std::move(key), std::move(value)).second)
      return rd.Fail(ReadError::Damaged, "a stored key appears twice");
  }
  r.playFrame = rd.I64();
  r.endFrame = rd.I64();
  // One sample is 21 bytes: 8 for the gap, three floats of 4 and 1 for the flags.
  const uint32_t inputs = rd.Count("input samples", 21);
  int64_t last = c.frameCount;
  for (uint32_t i = 0; i < inputs && !rd.failed(); ++i) {
    const int64_t gap = rd.I64();
    if (!rd.failed() && (gap < 0 || gap > (int64_t{1} << 40))) return rd.Fail(ReadError::Damaged, "input sample " + std::to_string(i) + " goes back in time");
    InputSample s;
    // Gaps are summed back into absolute frames. A gap of 0 is accepted, so two samples may share
    // a frame.
    s.frame = last + gap;
    last = s.frame;
    s.moveX = rd.F32(), s.moveY = rd.F32(), s.attack = rd.F32();
    const uint8_t flags = rd.U8();
    if (!rd.failed() && flags > 3) return rd.Fail(ReadError::Damaged, "input sample " + std::to_string(i) + " has flags " + std::to_string(flags));
    s.move2D = (flags & 1) != 0;
    s.attack2D = (flags & 2) != 0;
    r.input.push_back(s);
  }
  const uint32_t frames = rd.Count("frame times", 16);
  // Count has already bounded this number by the bytes left, which keeps the reservation in
  // proportion to the file.
  r.frameTimes.reserve(frames);
  for (uint32_t i = 0; i < frames && !rd.failed(); ++i) {
    FrameTime f;
    f.seconds = rd.F64(), f.realtime = rd.F64();
    r.frameTimes.push_back(f);
  }
  const uint32_t poses = rd.Count("pose hashes", 12);
  r.poses.reserve(poses);
  for (uint32_t i = 0; i < poses && !rd.failed(); ++i) {
    PoseHash p;
    p.step = rd.U32(), p.hash = rd.U64();
    // Steps must rise strictly, so a repeated step is refused too. From the second round on, poses
    // holds at least one entry and back() is valid.
    if (!rd.failed() && i > 0 && p.step <= r.poses.back().step) return rd.Fail(ReadError::Damaged, "its pose hashes are out of order");
    r.poses.push_back(p);
  }
  r.line = rd.Str("the match line");
  // Bytes left over mean the reader and the contents disagree about the layout, even if every
  // field could be read.
  if (!rd.failed() && rd.Left() != 0) return rd.Fail(ReadError::Damaged, std::to_string(rd.Left()) + " bytes follow its last field");
  return !rd.failed();
}

const char* Reason(ReadError e) {
  switch (e) {
    case ReadError::NotARecording: return "is not a match recording";
    case ReadError::Version: return "is in a format this build does not read";
    case ReadError::OtherBuild: return "was recorded by another build";
    case ReadError::Truncated: return "is truncated";
    case ReadError::Damaged: return "is damaged";
    case ReadError::AbsurdSize: return "is damaged (a size no match has)";
  }
  return "cannot be read";
}

}  // namespace

// Each byte is mixed in before the multiplication, so the order of bytes affects the result.
// Passing an earlier result as h continues it over further data.
uint64_t Hash(const void* data, size_t size, uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

bool Recording::operator==(const Recording& o) const {
  return buildId == o.buildId && seed == o.seed && matchNumber == o.matchNumber && arena == o.arena && outfits == o.outfits &&
         clock == o.clock && std::equal(std::begin(random), std::end(random), std::begin(o.random)) &&
         unixSeconds == o.unixSeconds && realClock == o.realClock && stored == o.stored && playFrame == o.playFrame &&
         endFrame == o.endFrame && input == o.input && frameTimes == o.frameTimes && poses == o.poses && line == o.line;
}

// The body is built in its own Writer because its length and checksum stand before it in the file.
std::string Write(const Recording& recording) {
  Writer body;
  WriteBody(body, recording);
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(kFormatVersion);
  w.Str(recording.buildId);
  w.U64(body.out.size());
  w.U64(Hash(body.out.data(), body.out.size()));
  w.out += body.out;
  return std::move(w.out);
}

// The order of the checks decides which reason is reported: the version comes before anything
// whose layout could depend on it, and the build before the body, so a file from another build is
// named as such.
ReadResult Read(std::string_view bytes, std::string_view expectedBuild) {
  ReadResult result;
  // Fills in the error and message and leaves result.recording untouched, so a refused file hands
  // over no partly read match.
  auto refuse = [&result](ReadError e, const std::string& why) {
    result.error = e;
    result.message = std::string("the file ") + Reason(e) + (why.empty() ? "" : ": " + why);
    return result;
  };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return refuse(ReadError::NotARecording, "it does not start with the recording header");
  Reader head(bytes.substr(sizeof kMagic));
  const uint32_t version = head.U32();
  if (head.failed()) return refuse(ReadError::Truncated, "it ends inside its header");
  if (version != kFormatVersion)
    return refuse(ReadError::Version, "version " + std::to_string(version) + ", this build reads version " + std::to_string(kFormatVersion));
  // Before the checksum is known, a text longer than the file is a file cut short.
  const uint32_t buildLength = head.U32();
  if (head.failed()) return refuse(ReadError::Truncated, "it ends inside its header");
  if (buildLength > kMaxStringBytes) return refuse(ReadError::AbsurdSize, "its build id is " + std::to_string(buildLength) + " bytes long");
  // The length was limited just above, so this allocation is bounded even for a damaged header.
  std::string build(buildLength, '\0');
  if (!head.Bytes(build.data(), buildLength)) return refuse(ReadError::Truncated, "it ends inside its header");
  // An empty expectedBuild skips this check and accepts a recording from any build.
  if (!expectedBuild.empty() && build != expectedBuild)
    return refuse(ReadError::OtherBuild, "'" + build + "', this is '" + std::string(expectedBuild) + "'; a match replays only on the build that played it");
  const uint64_t length = head.U64();
  const uint64_t checksum = head.U64();
  if (head.failed()) return refuse(ReadError::Truncated, "it ends inside its header");
  if (length > kMaxBodyBytes) return refuse(ReadError::AbsurdSize, "its body claims " + std::to_string(length) + " bytes");
  // Too few bytes count as truncated and too many as damaged; past both checks exactly length
  // bytes are left.
  if (head.Left() < length)
    return refuse(ReadError::Truncated, std::to_string(head.Left()) + " of its " + std::to_string(length) + " bytes are there");
  if (head.Left() > length) return refuse(ReadError::Damaged, std::to_string(head.Left() - length) + " bytes follow its end");
  // The body is therefore the tail of the file, and its start needs no sum of header sizes.
  const std::string_view body = bytes.substr(bytes.size() - length);
  // Checked before parsing, so accidental damage is normally reported here and not as some odd
  // field value.
  if (Hash(body.data(), body.size()) != checksum) return refuse(ReadError::Damaged, "its checksum does not match its contents");
  Recording r;
  r.buildId = build;
  Reader rd(body);
  if (!ReadBody(rd, r)) return refuse(rd.error(), rd.why());
  result.recording = std::move(r);
  return result;
}

}  // namespace replay
