/*
 * Decides in Start whether the prompt shows, keeps the star last tapped, and on OnRateClick opens
 * the store page or shows a toast. Button calls arrive through CallByName, with a star's index as
 * the last character of the name. Answering sets a flag in Prefs that Start checks the next time,
 * so the prompt does not return.
 */
#include "game/screens/Rate.h"

#include <fstream>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"
#include "game/foundation/Utils.h"

KA_REGISTER_COMPONENT(Rate)

namespace {

// One string setting from settings.json in the data folder; the default when the file,
// the key or its text is missing, so a broken file never loses the store page.
std::string ServiceSetting(const char* key, const char* fallback) {
  // Read again on every call, so an edited file takes effect without a restart.
  std::ifstream in(engine::Application::PersistentDataPath() / "settings.json", std::ios::binary);
  if (!in) return fallback;
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<engine::Json::Value> parsed = engine::Json::Parse(text.str());
  if (!parsed || !parsed->is_object()) {
    engine::Log::Warning("settings.json is not a JSON object; using the default " + std::string(key));
    return fallback;
  }
  auto it = parsed->find(key);
  if (it == parsed->end() || !it->is_string() || it->get<std::string>().empty()) return fallback;
  return it->get<std::string>();
}

}  // namespace

void Rate::Start() {
  Profile* profile = Profile::Instance();
  // An unwritten flag reads as -1 and counts as unanswered; OnRateClick writes 1. The level has to
  // match exactly, so the prompt is not shown at level 7 or 9.
  const bool show = profile != nullptr && profile->Level() == kPromptLevel &&
                    engine::Prefs::GetInt(RATE_SHOWED_KEY, -1) < 1;
  if (engine::GameObject* c = content.Get()) c->SetActive(show);
}

void Rate::OnStarClick(int index) {
  result = index;
  engine::Transform* group = starGroup.Get();
  if (group == nullptr) return;
  for (int i = 0; i < group->ChildCount(); ++i) {
    engine::Transform* star = group->GetChild(i);
    if (star == nullptr || star->ChildCount() == 0) continue;
    // Index 2 lights stars 0 to 2 and clears the others, so a lower tap takes back a higher one.
    star->GetChild(0)->gameObject().SetActive(index >= i);
  }
}

void Rate::OnRateClick() {
  gameObject().SetActive(false);
  engine::Prefs::SetInt(RATE_SHOWED_KEY, 1);
  // Answered is answered: a crash right after must not ask again.
  Profile::Checkpoint();
  // The index starts at 0, so 3 and 4 open the store. With no star tapped `result` is still 0 and
  // the toast appears.
  if (result > 2) engine::Application::OpenURL(StorePageURL());
  else tolvark::Utils::Toast(kThanks);
}

std::string Rate::UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, since a byte from 0x80 up could otherwise be negative and index outside
  // kHex. A space becomes %20, and a two-byte UTF-8 character becomes two escapes.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string Rate::StorePageURL() {
  const std::string base = ServiceSetting("store_url", kDefaultStoreUrl);
  const std::string id = UrlEncode(ServiceSetting("application_id", kDefaultApplicationId));
  // An address that already carries a query gets the id as one more pair.
  const char joiner = base.find('?') == std::string::npos ? '?' : '&';
  return base + joiner + "id=" + id;
}

bool Rate::CallByName(const std::string& method) {
  if (method == "OnRateClick") {
    OnRateClick();
    return true;
  }
  static constexpr std::string_view kStar = "OnStarClick";
  // Exactly one character may follow the prefix: "OnStarClick3" passes index 3, while
  // "OnStarClick" and "OnStarClick10" are refused.
  if (method.size() == kStar.size() + 1 && method.starts_with(kStar)) {
    const char d = method.back();
    if (d >= '0' && d <= '9') {
      OnStarClick(d - '0');
      return true;
    }
  }
  return false;
}
