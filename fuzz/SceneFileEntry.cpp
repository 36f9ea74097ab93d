// Scene and template files through the loader, with components whose fields cover every
// kind of field reader the loader has.
#include <filesystem>
#include <map>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "fuzz/FuzzEntries.h"

namespace engine::fuzz {
namespace {

enum class ProbeMode { Off = 0, On = 1, Auto = 2 };

struct ProbeRecord {
  std::string id;
  int count = 1;
  std::vector<float> weights;
  KA_JSON_MEMBERS(id, count, weights)
};

class FuzzProbe : public Component {
  KA_COMPONENT(FuzzProbe)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("flag", &FuzzProbe::flag);
    f("count", &FuzzProbe::count);
    f("small", &FuzzProbe::small);
    f("ratio", &FuzzProbe::ratio);
    f("label", &FuzzProbe::label);
    f("mode", &FuzzProbe::mode);
    f("tint", &FuzzProbe::tint);
    f("offset", &FuzzProbe::offset);
    f("point", &FuzzProbe::point);
    f("turn", &FuzzProbe::turn);
    f("points", &FuzzProbe::points);
    f("names", &FuzzProbe::names);
    f("table", &FuzzProbe::table);
    f("record", &FuzzProbe::record);
    f("target", &FuzzProbe::target);
    f("buddy", &FuzzProbe::buddy);
    f("crowd", &FuzzProbe::crowd);
    f("spawn", &FuzzProbe::spawn);
    f("text", &FuzzProbe::text);
    f.Property("speed", &FuzzProbe::SetSpeed);
    // As the game's own readers are written: check, then ask.
    f.Custom("pair", [](FuzzProbe& c, const Json::Value& in, FieldContext&) {
      if (!in.is_array() || in.size() != 2 || !in[0].is_number() || !in[1].is_string()) return false;
      c.pairNumber = in[0].get<double>();
      c.pairName = in[1].get<std::string>();
      return true;
    });
  }
  void SetSpeed(float v) { speed = v; }

  bool flag = false;
  int count = 0;
  uint8_t small = 0;
  float ratio = 0;
  std::string label;
  ProbeMode mode = ProbeMode::Off;
  Color tint;
  Vector2 offset;
  Vector3 point;
  Quaternion turn;
  std::vector<Vector3> points;
  std::vector<std::string> names;
  std::map<std::string, int> table;
  ProbeRecord record;
  Ref<GameObject> target;
  Ref<FuzzProbe> buddy;
  std::vector<Ref<GameObject>> crowd;
  std::shared_ptr<const Prefab> spawn;
  std::shared_ptr<const TextAsset> text;
  float speed = 1;
  double pairNumber = 0;
  std::string pairName;
};
KA_REGISTER_COMPONENT(FuzzProbe)

// A second type, so that references to a component of the wrong type are exercised.
class FuzzLink : public Component {
  KA_COMPONENT(FuzzLink)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("probe", &FuzzLink::probe);
    f("self", &FuzzLink::self);
  }
  Ref<FuzzProbe> probe;
  Ref<FuzzLink> self;
};
KA_REGISTER_COMPONENT(FuzzLink)

// More documents than this are read as part of the last one.
constexpr size_t kMaxDocuments = 8;

std::vector<std::string_view> SplitDocuments(std::string_view text) {
  std::vector<std::string_view> docs;
  while (docs.size() + 1 < kMaxDocuments) {
    size_t at = text.find(kDocumentSeparator);
    if (at == std::string_view::npos) break;
    docs.push_back(text.substr(0, at));
    text.remove_prefix(at + kDocumentSeparator.size());
  }
  docs.push_back(text);
  return docs;
}

// The engine wants a data folder; nothing here writes to it.
const std::filesystem::path& DataDir() {
  static const ScratchDir dir("scene");
  return dir.Path();
}

}  // namespace

std::string SceneFiles(const uint8_t* data, size_t size) {
  std::vector<std::string_view> docs = SplitDocuments(std::string_view(reinterpret_cast<const char*>(data), size));
  const int uncheckedBefore = UncheckedSceneFileReads();
  LogCapture log;
  {
    EngineConfig config;
    config.dataDir = DataDir();
    Engine engine(config);
    InstallSceneFileLoader(engine.Scenes());
    for (size_t i = 0; i < docs.size(); ++i) {
      Resources::AddText("Scenes/Fuzz" + std::to_string(i) + ".scene", std::string(docs[i]));
      Resources::AddText("Fuzz/" + std::to_string(i) + ".prefab", std::string(docs[i]));
    }
    for (size_t i = 0; i < docs.size(); ++i) engine.Scenes().LoadScene("Fuzz" + std::to_string(i), LoadSceneMode::Additive);
    engine.RunFrames(1);
    for (size_t i = 0; i < docs.size(); ++i) Instantiate(LoadPrefab("Fuzz/" + std::to_string(i)));
    engine.RunFrames(1);
  }
  Resources::ClearCache();
  // The loader's last line of defence caught something that its checks let through.
  if (UncheckedSceneFileReads() == uncheckedBefore) return {};
  std::string fault = "an unchecked read";
  for (const auto& e : log.Entries())
    if (e.text.find("unreadable content (") != std::string::npos) fault += "\n  logged: " + e.text;
  return fault;
}

}  // namespace engine::fuzz
