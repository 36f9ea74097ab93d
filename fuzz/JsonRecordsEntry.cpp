// Every record the game keeps as JSON text in the preferences store, read through the
// engine's JSON reader. The same bytes are offered to each record type in turn.
//
// A record added later needs one line in kRecords: Record<T>("T") when the game reads
// it with Json::FromJson, or an entry with its own read and write functions.
#include <optional>

#include "engine/data/Json.h"
#include "fuzz/FuzzEntries.h"
#include "game/foundation/Profile.h"
#include "game/items/GameItemSave.h"

namespace engine::fuzz {
namespace {

using Check = std::string (*)(std::string_view text);

struct RecordEntry {
  const char* name;
  Check check;
};

template <class T>
std::optional<T> ReadWithFromJson(std::string_view text) {
  return Json::FromJson<T>(text);
}
template <class T>
std::string WriteWithToJson(const T& record) {
  return Json::ToJson(record);
}

// What every reader promises: a text it refuses leaves the record alone; a record it
// accepts is written as text that reads back as the same record, compact or indented.
template <class T, std::optional<T> (*Read)(std::string_view), std::string (*Write)(const T&)>
std::string RoundTrip(std::string_view text) {
  const std::string fresh = Write(T{});
  T into{};
  if (!Json::FromJson(text, into) && Write(into) != fresh) return "a refused text changed the record";
  std::optional<T> record = Read(text);
  if (!record) return {};
  const std::string written = Write(*record);
  std::optional<T> again = Read(written);
  if (!again) return "its own text does not read back: " + written;
  if (Write(*again) != written) return "its own text reads back differently: " + written + " / " + Write(*again);
  std::optional<T> pretty = Read(Json::ToJson(*record, true));
  if (!pretty || Write(*pretty) != written) return "the indented text reads back differently: " + written;
  return {};
}

template <class T>
constexpr RecordEntry Record(const char* name) {
  return {name, &RoundTrip<T, &ReadWithFromJson<T>, &WriteWithToJson<T>>};
}

std::optional<GameItemSave> ReadItemSave(std::string_view text) { return GameItemSave::FromText(text); }
std::string WriteItemSave(const GameItemSave& save) { return save.ToText(); }

const RecordEntry kRecords[] = {
    Record<UserData>("UserData"),
    Record<GameItemSave>("GameItemSave"),
    // How the catalogues actually read their save: nulls count as absent.
    {"GameItemSave::FromText", &RoundTrip<GameItemSave, &ReadItemSave, &WriteItemSave>},
};

}  // namespace

std::string JsonRecords(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const RecordEntry& r : kRecords)
    if (std::string fault = r.check(text); !fault.empty()) return std::string(r.name) + ": " + fault;
  return {};
}

}  // namespace engine::fuzz
