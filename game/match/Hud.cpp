#include "game/match/Hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/NamesGenerator.h"
#include "game/foundation/Profile.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(HealthBar)
KA_REGISTER_COMPONENT(Glove)
KA_REGISTER_COMPONENT(Pointer)
KA_REGISTER_COMPONENT(PlayerName)

engine::Color HealthBar::ColorAt(float value, engine::Color full) {
  auto mix = [](engine::Color a, engine::Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return engine::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  if (value >= kWarnAt) return full;
  if (value >= kDangerAt) return mix(kYellow, full, (value - kDangerAt) / (kWarnAt - kDangerAt));
  return mix(kRed, kYellow, value / kDangerAt);
}

void HealthBar::Refresh() {
  ++refreshes_;
  engine::Image* image = fill.Get();
  if (image == nullptr) return;
  if (!full_) full_ = image->Color();
  image->SetFillAmount(value_);
  image->SetColor(ColorAt(value_, *full_));
}

void PlayerName::Show(const std::string& name) {
  shown_ = name;
  if (engine::Text* text = label.Get()) text->SetText(name);
  if (engine::Text* text = shadow.Get()) text->SetText(name);
}

void PlayerName::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &PlayerName::OnLevelStart));
}

void PlayerName::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &PlayerName::OnLevelStart));
}

void PlayerName::OnLevelStart(GameEvent, engine::Component*, const std::any&) {
  CharacterBase* fighter = gameObject().GetComponentInParent<CharacterBase>();
  if (fighter != nullptr && fighter->isPlayer) {
    if (Profile* p = Profile::Instance()) Show(p->PlayerName());
  } else {
    Show(AINamesGenerator::Utils::GetRandomName());
  }
}

KA_REGISTER_COMPONENT(HudView)

std::optional<engine::Vector2> HudView::EdgePoint(engine::Vector3 screen, engine::Vector2 size, float margin) {
  const bool inFront = screen.z > 0;
  if (inFront && screen.x >= 0 && screen.y >= 0 && screen.x <= size.x && screen.y <= size.y) return std::nullopt;
  const engine::Vector2 centre{size.x * 0.5f, size.y * 0.5f};
  engine::Vector2 d{screen.x - centre.x, screen.y - centre.y};
  // Behind the camera the projection mirrors through the centre.
  if (!inFront) d = {-d.x, -d.y};
  if (d.x == 0 && d.y == 0) d = {0, -1};
  const float hx = std::max(centre.x - margin, 0.0f), hy = std::max(centre.y - margin, 0.0f);
  const float tx = d.x != 0 ? hx / std::fabs(d.x) : std::numeric_limits<float>::infinity();
  const float ty = d.y != 0 ? hy / std::fabs(d.y) : std::numeric_limits<float>::infinity();
  const float t = std::min(tx, ty);
  return engine::Vector2{centre.x + d.x * t, centre.y + d.y * t};
}

namespace {

// Every overlay that is enabled, laid out together each frame.
std::vector<engine::Ref<HudView>>& AllViews() {
  static std::vector<engine::Ref<HudView>> views;
  return views;
}
int64_t& LayoutFrame() {
  static int64_t frame = -1;
  return frame;
}

// The UI font's glyphs average a little over half an em across: near enough to keep
// two names apart without measuring them.
constexpr float kGlyphWidthEm = 0.58f;

float EstimatedWidth(const engine::Text& text) {
  size_t glyphs = 0;
  for (char c : text.GetText())
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
  return static_cast<float>(glyphs) * kGlyphWidthEm * static_cast<float>(text.FontSize());
}

}  // namespace

void HudView::StackBoxes(std::vector<Box>& boxes, float gap) {
  // Kept between frames, and sorted by insertion (a handful of boxes, already nearly in
  // order): the HUD lays out every frame and must not allocate for it.
  static std::vector<size_t> order;
  order.resize(boxes.size());
  for (size_t i = 0; i < order.size(); ++i) {
    size_t j = i;
    for (; j > 0 && boxes[order[j - 1]].y0 > boxes[i].y0; --j) order[j] = order[j - 1];
    order[j] = i;
  }
  for (size_t n = 0; n < order.size(); ++n) {
    Box& box = boxes[order[n]];
    const float height = box.y1 - box.y0;
    // Rising above one box may land on another placed higher: go on until clear. Each
    // pass rises above at least one lower box for good, so n passes are enough.
    for (size_t pass = 0; pass <= n; ++pass) {
      bool moved = false;
      for (size_t m = 0; m < n; ++m) {
        const Box& below = boxes[order[m]];
        // A hair of slack, so a box put exactly `gap` above another counts as clear.
        const Box padded{box.x0, box.y0 - gap + 1e-3f, box.x1, box.y1};
        if (!padded.Overlaps(below)) continue;
        box.y0 = below.y1 + gap;
        box.y1 = box.y0 + height;
        moved = true;
      }
      if (!moved) break;
    }
  }
}

KA_REGISTER_COMPONENT(FighterReveal)

bool FighterReveal::ShownOn(const engine::GameObject& object) {
  const FighterReveal* reveal = object.GetComponent<FighterReveal>();
  return reveal == nullptr || reveal->shown_;
}

bool FighterReveal::Posed() const {
  const CharacterBase* fighter = gameObject().GetComponent<CharacterBase>();
  const engine::RagdollPuppet* puppet = fighter != nullptr ? fighter->ragdollPuppet.Get() : nullptr;
  if (puppet == nullptr || puppet->MuscleCount() == 0) return false;
  for (const engine::Ref<engine::Muscle>& ref : puppet->Muscles()) {
    const engine::Muscle* m = ref.Get();
    if (m == nullptr || m->Group() == engine::MuscleGroup::Prop) continue;
    const engine::Transform* bone = m->Target();
    if (bone != nullptr && engine::Vector3::Distance(m->transform().Position(), bone->Position()) > kPosedDistance)
      return false;
  }
  return true;
}

void FighterReveal::SetShapesEnabled(bool on) {
  for (engine::ShapeRenderer* shape : gameObject().GetComponentsInChildren<engine::ShapeRenderer>(true))
    shape->SetEnabled(on);
  shapesHidden_ = !on;
}

void FighterReveal::LateUpdate() {
  if (shown_) return;
  ++frames_;
  if (frames_ > 1 && (Posed() || frames_ >= kMaxHiddenFrames)) {
    shown_ = true;
    if (shapesHidden_) SetShapesEnabled(true);
    return;
  }
  if (!shapesHidden_) SetShapesEnabled(false);
}

void HudView::Awake() {
  fighter_ = gameObject().GetComponentInParent<CharacterBase>();
  if (CharacterBase* f = fighter_.Get()) {
    reveal_ = f->gameObject().GetComponent<FighterReveal>();
    if (!reveal_) reveal_ = f->gameObject().AddComponent<FighterReveal>();
  }
  name_ = gameObject().GetComponent<PlayerName>();
  group_ = gameObject().GetComponent<engine::CanvasGroup>();
  if (!group_) group_ = gameObject().AddComponent<engine::CanvasGroup>();
  if (engine::RectTransform* edge = indicator.Get()) indicatorImage_ = edge->gameObject().GetComponent<engine::Image>();
  // Nothing shows before the first layout has put it somewhere (a scene loaded at the
  // end of a frame is drawn once before anything of it has run).
  if (engine::RectTransform* bar = panel.Get()) Show(&bar->gameObject(), false);
}

void HudView::OnEnable() {
  auto& views = AllViews();
  std::erase_if(views, [this](const engine::Ref<HudView>& v) { return !v || v.Get() == this; });
  views.emplace_back(this);
}

void HudView::OnDisable() {
  std::erase_if(AllViews(), [this](const engine::Ref<HudView>& v) { return !v || v.Get() == this; });
}

float HudView::OverlayScale() const {
  const engine::Vector3 s = transform().LocalScale();
  return s.x > 0 ? s.x : 1.0f;
}

engine::Vector2 HudView::ToCanvas(engine::Vector2 screen, float scale) const {
  // The overlay's canvas fills the screen and grows about its middle when scaled.
  const float grow = OverlayScale();
  const engine::Vector2 mid{engine::Screen::Width() * 0.5f / scale, engine::Screen::Height() * 0.5f / scale};
  return {mid.x + (screen.x / scale - mid.x) / grow, mid.y + (screen.y / scale - mid.y) / grow};
}

void HudView::Show(engine::GameObject* object, bool on) {
  if (object != nullptr && object->ActiveSelf() != on) object->SetActive(on);
}

engine::Vector3 HudView::BodyTop(const CharacterBase& fighter, const engine::Camera& camera) const {
  engine::RagdollPuppet* puppet = fighter.ragdollPuppet.Get();
  engine::Muscle* head = puppet != nullptr ? puppet->GetMuscle(engine::HumanBone::Head) : nullptr;
  if (head == nullptr) {
    engine::Vector3 at = camera.WorldToScreenPoint(transform().Position());
    return at;
  }
  const engine::Vector3 headAt = head->transform().Position();
  engine::Vector3 top = camera.WorldToScreenPoint(headAt + engine::Vector3{0, heightAboveHead, 0});
  // A fighter lying down or flung about may have a hand or a foot above its head.
  for (const engine::Ref<engine::Muscle>& m : puppet->Muscles()) {
    if (!m) continue;
    const engine::Vector3 p = camera.WorldToScreenPoint(m->transform().Position());
    if (p.z > 0) top.y = std::max(top.y, p.y);
  }
  return top;
}

void HudView::LayOutAll() {
  LayoutFrame() = engine::Time::FrameCount();
  auto& views = AllViews();
  std::erase_if(views, [](const engine::Ref<HudView>& v) { return !v; });
  engine::Camera* camera = engine::Camera::Main();
  const engine::Vector2 size{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
  static std::vector<Box> boxes;  // kept between frames: no allocation per layout
  static std::vector<HudView*> placed;
  boxes.clear();
  placed.clear();
  float gap = 0;
  for (const engine::Ref<HudView>& ref : views) {
    HudView& v = *ref.Get();
    v.placedThisFrame_ = false;
    v.onScreen_ = false;
    const CharacterBase* fighter = v.fighter_.Get();
    if (fighter == nullptr || !fighter->IsActiveAndEnabled() || camera == nullptr || v.fade_ <= 0) continue;
    if (const FighterReveal* reveal = v.reveal_.Get(); reveal != nullptr && !reveal->Shown()) continue;
    const float scale = engine::UiLayout::ScaleFactorOf(v.gameObject());
    const engine::Vector3 top = v.BodyTop(*fighter, *camera);
    v.screen_ = top;
    if (EdgePoint(top, size, v.edgeMargin * scale)) continue;
    v.onScreen_ = true;
    const engine::RectTransform* bar = v.panel.Get();
    if (bar == nullptr) continue;
    // On the screen, with whatever scale the overlay has (the player's is larger).
    const float grow = v.OverlayScale();
    float width = bar->SizeDelta().x, height = bar->SizeDelta().y;
    if (const PlayerName* name = v.name_.Get(); name != nullptr && name->label)
      width = std::max(width, EstimatedWidth(*name->label.Get()));
    width *= scale * grow;
    height *= scale * grow;
    const float foot = top.y + v.labelGap * scale;
    v.foot_ = {top.x, foot};
    boxes.push_back({top.x - width * 0.5f, foot, top.x + width * 0.5f, foot + height});
    placed.push_back(&v);
    gap = std::max(gap, v.labelGap * scale);
  }
  StackBoxes(boxes, gap);
  for (size_t i = 0; i < placed.size(); ++i) placed[i]->foot_.y = boxes[i].y0;
}

void HudView::LateUpdate() {
  // One layout per frame for all of them; a second call in the same frame (the view
  // asked again after something moved) lays them out afresh.
  if (LayoutFrame() != engine::Time::FrameCount() || placedThisFrame_) LayOutAll();
  placedThisFrame_ = true;

  engine::RectTransform* bar = panel.Get();
  engine::RectTransform* edge = indicator.Get();
  engine::GameObject* barObject = bar != nullptr ? &bar->gameObject() : nullptr;
  engine::GameObject* edgeObject = edge != nullptr ? &edge->gameObject() : nullptr;
  CharacterBase* fighter = fighter_.Get();
  // Once the match is decided the result screen has the stage: the overlay fades out.
  const Gameplay* match = Gameplay::Instance();
  const bool decided = match != nullptr && match->CurrentState() == Gameplay::State::End;
  fade_ = decided ? std::max(0.0f, fade_ - engine::Time::UnscaledDeltaTime() / kFadeSeconds) : 1.0f;
  if (engine::CanvasGroup* g = group_.Get(); g != nullptr && g->Alpha() != fade_) g->SetAlpha(fade_);
  const FighterReveal* reveal = reveal_.Get();
  const bool shown = fighter != nullptr && fighter->IsActiveAndEnabled() && engine::Camera::Main() != nullptr &&
                     fade_ > 0 && (reveal == nullptr || reveal->Shown());
  if (!shown) {
    Show(barObject, false);
    Show(edgeObject, false);
    return;
  }
  const float scale = engine::UiLayout::ScaleFactorOf(gameObject());
  Show(barObject, onScreen_);
  if (onScreen_ && bar != nullptr) bar->SetAnchoredPosition(ToCanvas(foot_, scale));
  Show(edgeObject, !onScreen_);
  if (onScreen_ || edge == nullptr) return;
  const engine::Vector2 size{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
  const std::optional<engine::Vector2> off = EdgePoint(screen_, size, edgeMargin * scale);
  if (!off) return;
  edge->SetAnchoredPosition(ToCanvas(*off, scale));
  // The arrow (drawn pointing up) turns to point from the screen's middle to the fighter.
  const float angle = std::atan2(off->y - size.y * 0.5f, off->x - size.x * 0.5f) * engine::kRad2Deg - 90.0f;
  edge->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, angle));
  if (engine::Image* image = indicatorImage_.Get()) {
    if (!glove_) glove_ = fighter->gameObject().GetComponentInChildren<Glove>(true);
    const Glove* glove = glove_.Get();
    image->SetColor(glove != nullptr ? glove->Tint() : Glove::kRed);
  }
}
