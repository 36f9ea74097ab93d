#include "game/match/Hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/data/SceneFile.h"
#include "engine/ragdoll/RagdollPuppet.h"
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

engine::Vector3 HudView::Anchor(const CharacterBase& fighter) const {
  if (engine::RagdollPuppet* puppet = fighter.ragdollPuppet.Get()) {
    if (engine::Muscle* head = puppet->GetMuscle(engine::HumanBone::Head))
      return head->transform().Position() + engine::Vector3{0, heightAboveHead, 0};
  }
  return transform().Position();
}

void HudView::LateUpdate() {
  engine::RectTransform* bar = panel.Get();
  engine::RectTransform* edge = indicator.Get();
  CharacterBase* fighter = gameObject().GetComponentInParent<CharacterBase>();
  engine::Camera* camera = engine::Camera::Main();
  // Once the match is decided the result screen has the stage.
  const Gameplay* match = Gameplay::Instance();
  const bool decided = match != nullptr && match->CurrentState() == Gameplay::State::End;
  const bool shown = fighter != nullptr && fighter->IsActiveAndEnabled() && camera != nullptr && !decided;
  if (!shown) {
    if (bar != nullptr) bar->gameObject().SetActive(false);
    if (edge != nullptr) edge->gameObject().SetActive(false);
    return;
  }
  const float scale = engine::UiLayout::ScaleFactorOf(gameObject());
  const engine::Vector3 screen = camera->WorldToScreenPoint(Anchor(*fighter));
  const engine::Vector2 size{static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
  const std::optional<engine::Vector2> off = EdgePoint(screen, size, edgeMargin * scale);
  if (bar != nullptr) {
    bar->gameObject().SetActive(!off);
    if (!off) bar->SetAnchoredPosition({screen.x / scale, screen.y / scale});
  }
  if (edge != nullptr) {
    edge->gameObject().SetActive(off.has_value());
    if (off) {
      edge->SetAnchoredPosition({off->x / scale, off->y / scale});
      // The arrow (drawn pointing up) turns to point from the screen's middle to the fighter.
      const float angle = std::atan2(off->y - size.y * 0.5f, off->x - size.x * 0.5f) * engine::kRad2Deg - 90.0f;
      edge->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, angle));
      if (engine::Image* image = edge->gameObject().GetComponent<engine::Image>()) {
        Glove* glove = fighter->gameObject().GetComponentInChildren<Glove>(true);
        image->SetColor(glove != nullptr ? glove->Tint() : Glove::kRed);
      }
    }
  }
}
