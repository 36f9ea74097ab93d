#include "game/match/HitBurst.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ShapeRenderer.h"

KA_REGISTER_COMPONENT(HitBurst)

namespace {

// Every burst turns the pattern a little further, so two blows in a row do not look
// alike; restarted with the process so that a seed gives the same pictures.
uint32_t g_burstCount = 0;
const bool kReset = [] {
  engine::Engine::AddStaticReset([] { g_burstCount = 0; });
  return true;
}();

// A well-mixed 0..1 from two counters (a hash, not a generator: nothing to keep).
float Jitter(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

constexpr float kGoldenAngle = 2.39996323f;  // radians

// Piece i of n: evenly spread over the sphere (a Fibonacci lattice), turned about the
// vertical by `turn`.
engine::Vector3 SpreadDirection(int i, int n, float turn) {
  const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
  const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
  const float a = kGoldenAngle * static_cast<float>(i) + turn;
  return {r * std::cos(a), y, r * std::sin(a)};
}

// Hot pieces start nearly white and cool to their colour over the first part of their life.
engine::Color Cooled(engine::Color color, float t) {
  const float heat = std::clamp(1.0f - t * 2.5f, 0.0f, 1.0f);
  engine::Color c = engine::Color::Lerp(color, engine::Color::White(), 0.7f * heat);
  c.a = 1;
  return c;
}

}  // namespace

void HitBurst::EnsurePieces(int count) {
  while (static_cast<int>(pieces_.size()) < count) {
    Piece p;
    p.object = engine::GameObject::Create("Piece", &transform());
    p.object->SetLayer(gameObject().Layer());
    p.shape = p.object->AddComponent<engine::ShapeRenderer>();
    p.shape->SetShape(engine::ShapeRenderer::Shape::Sphere);
    p.shape->SetColor(engine::Color::Clear());  // nothing drawn until it flies
    pieces_.push_back(p);
  }
  if (flash_ == nullptr && flashSize > 0) {
    flash_ = engine::GameObject::Create("Flash", &transform());
    flash_->SetLayer(gameObject().Layer());
    flashShape_ = flash_->AddComponent<engine::ShapeRenderer>();
    flashShape_->SetShape(engine::ShapeRenderer::Shape::Sphere);
    flashShape_->SetColor(engine::Color::Clear());
  }
}

void HitBurst::Launch(Piece& p, int index, int count) {
  const uint32_t burst = ++g_burstCount;
  engine::Vector3 dir = SpreadDirection(index, count, kGoldenAngle * static_cast<float>(burst)) + engine::Vector3{0, upward, 0};
  const float m = dir.Magnitude();
  dir = m > 1e-5f ? dir / m : engine::Vector3::Up();
  const float reach = speed * std::sqrt(strength_);
  p.live = true;
  p.age = 0;
  p.position = transform().Position();
  p.velocity = dir * (reach * (0.55f + 0.45f * Jitter(burst, static_cast<uint32_t>(index))));
  p.life = lifeTime * (0.7f + 0.3f * Jitter(static_cast<uint32_t>(index), burst));
  p.color = colors.empty() ? engine::Color::White() : colors[static_cast<size_t>(index) % colors.size()];
}

void HitBurst::Play(float strength) {
  strength_ = std::clamp(strength, 0.1f, 3.0f);
  const int count = std::clamp(static_cast<int>(std::lround(static_cast<float>(pieces) * std::min(strength_, 2.0f))), 0, 64);
  // Pieces for the hardest blow at once: a harder one later would make objects in the
  // middle of the fight.
  EnsurePieces(std::clamp(static_cast<int>(std::lround(static_cast<float>(pieces) * 2.0f)), count, 64));
  for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
    Piece& p = pieces_[static_cast<size_t>(i)];
    p.shape->SetColor(engine::Color::Clear());
    p.live = false;
    if (i >= count) continue;
    Launch(p, i, count);
    // A fountain: its pieces leave one after another over a repeat and each goes
    // again as it dies, so it never thins out nor comes back as one clump.
    if (repeatEvery > 0) p.age = -repeatEvery * static_cast<float>(i) / static_cast<float>(count);
  }
  flashAge_ = 0;
  playing_ = true;
  if (!gameObject().ActiveSelf()) {
    starting_ = true;
    gameObject().SetActive(true);
    starting_ = false;
  }
  Step(0);
}

void HitBurst::OnEnable() {
  if (playOnEnable && !starting_) Play(strength_);
}

void HitBurst::Update() {
  Step(engine::Time::DeltaTime());
  // Done: off until the next blow, which finds it free. One that plays as it shows
  // belongs to whatever shows it (a timer that destroys the effect, the match's end).
  if (!playing_ && repeatEvery <= 0 && !playOnEnable) gameObject().SetActive(false);
}

void HitBurst::Step(float dt) {
  bool any = false;
  const int count = static_cast<int>(std::count_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.live; }));
  for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
    Piece& p = pieces_[static_cast<size_t>(i)];
    if (!p.live) continue;
    p.age += dt;
    if (p.age >= p.life) {
      if (repeatEvery > 0) {
        Launch(p, i, count);
      } else {
        p.live = false;
        p.shape->SetColor(engine::Color::Clear());
        continue;
      }
    }
    any = true;
    if (p.age < 0) continue;  // waiting for its turn in a fountain
    p.velocity.y -= gravity * dt;
    p.position = p.position + p.velocity * dt;
    const float t = p.age / p.life;
    // Shrinks as it goes: the shapes are drawn opaque, so getting small is how they fade.
    const float d = size * std::sqrt(strength_) * (1.0f - t * t);
    p.object->transform().SetPosition(p.position);
    p.shape->SetSize({d, d, d});
    p.shape->SetColor(Cooled(p.color, t));
  }
  if (flashShape_ != nullptr) {
    flashAge_ += dt;
    const float span = flashTime * std::sqrt(strength_);
    if (flashAge_ < span) {
      any = true;
      const float t = flashAge_ / span;
      // Opens at once and closes quickly: a blink, not a balloon.
      // A heavier blow's flash is a little wider: it is drawn solid, so it must not hide the fighters.
      const float d = flashSize * (0.75f + 0.25f * strength_) * (t < 0.3f ? 0.7f + t : 1.0f - (t - 0.3f) / 0.7f);
      flash_->transform().SetPosition(transform().Position());
      flashShape_->SetSize({d, d, d});
      flashShape_->SetColor(flashColor);
    } else {
      flashShape_->SetColor(engine::Color::Clear());
    }
  }
  playing_ = any;
}

int HitBurst::LivePieces() const {
  return static_cast<int>(std::count_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.live; }));
}

float HitBurst::FlashDiameter() const {
  return flashShape_ != nullptr && flashShape_->Color().a > 0 ? flashShape_->Size().x : 0.0f;
}
