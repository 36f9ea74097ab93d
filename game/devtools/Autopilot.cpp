#include "game/devtools/Autopilot.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/data/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "game/weapons/Weapon.h"

KA_REGISTER_COMPONENT(Autopilot)

engine::Vector2 Autopilot::StickFor(engine::Vector3 worldDirection, const engine::Transform* camera) {
  engine::Vector3 d = engine::Vector3::ProjectOnPlane(worldDirection, engine::Vector3::Up());
  if (camera == nullptr) return engine::Vector2{d.x, d.z}.Normalized();
  engine::Vector3 forward = engine::Vector3::ProjectOnPlane(camera->Forward(), engine::Vector3::Up()).Normalized();
  engine::Vector3 right = engine::Vector3::Cross(engine::Vector3::Up(), forward);
  return engine::Vector2{engine::Vector3::Dot(d, right), engine::Vector3::Dot(d, forward)}.Normalized();
}

void Autopilot::Update() {
  engine::Input* input = engine::Input::Current();
  Gameplay* match = Gameplay::Instance();
  if (input == nullptr || match == nullptr) return;
  if (match->CurrentState() == Gameplay::State::WarmUp) match->Play();
  CharacterBase* player = match->Player();
  if (!match->IsPlaying() || player == nullptr || !player->character) {
    Release();
    return;
  }
  CustomCharacter* body = player->character.Get();
  const engine::Vector3 at = body->Position();

  // The nearest opponent still on its feet, else any opponent.
  CharacterBase* foe = nullptr;
  float foeDistance = std::numeric_limits<float>::max();
  for (int pass = 0; pass < 2 && foe == nullptr; ++pass)
    for (auto& ref : match->characters) {
      CharacterBase* c = ref.Get();
      if (c == nullptr || c == player || !c->character || (pass == 0 && c->Death())) continue;
      float d = engine::Vector3::Distance(at, c->character->Position());
      if (d < foeDistance) {
        foe = c;
        foeDistance = d;
      }
    }
  engine::Vector3 goal = foe != nullptr ? foe->character->Position() : at;
  Weapon* wanted = nullptr;
  if (!player->Holding())
    for (Weapon* w : engine::Engine::Current()->FindObjectsOfType<Weapon>()) {
      if (w->IsPickedUp() || IsSkipped(w)) continue;
      float d = engine::Vector3::Distance(at, w->transform().Position());
      if (d < foeDistance * 0.6f) {
        goal = w->transform().Position();
        foeDistance = d;
        wanted = w;
      }
    }
  // A player who stands on a weapon that will not come (still locked, say) walks on.
  const double clock = engine::Time::TimeSinceStart();
  if (wanted != nullptr && engine::Vector3::Distance(at, wanted->transform().Position()) < 1.0f) {
    if (wanted != waitingFor_.Get()) {
      waitingFor_ = wanted;
      waitingSince_ = clock;
    } else if (clock - waitingSince_ > kGiveUpSeconds) {
      skipped_.emplace_back(wanted);
      waitingFor_ = nullptr;
    }
  }

  engine::Vector3 toGoal = goal - at;
  bool inRange = foe != nullptr && engine::Vector3::Distance(at, foe->character->Position()) <= player->AttackRange();
  // Close in, but stop pushing into the opponent once it is within reach.
  engine::Vector2 stick = toGoal.Magnitude() > 0.6f && !inRange ? StickFor(toGoal, body->CameraTransform()) : engine::Vector2{};
  input->SetControlValue(kStickPath, stick, InstanceId());
  // A press, then a release, at about the pace a thumb taps (every 0.6 s): a press
  // on every frame would attack far more often than anyone can.
  bool press = inRange && !attackHeld_ && clock - lastPress_ >= kTapInterval;
  if (press) lastPress_ = clock;
  input->SetControlValue(kAttackPath, press ? 1.0f : 0.0f, InstanceId());
  attackHeld_ = press;
}

bool Autopilot::IsSkipped(const Weapon* w) const {
  for (const auto& ref : skipped_)
    if (ref.Get() == w) return true;
  return false;
}

void Autopilot::Release() {
  if (engine::Input* input = engine::Input::Current()) {
    input->ReleaseControl(kStickPath, InstanceId());
    input->ReleaseControl(kAttackPath, InstanceId());
  }
  attackHeld_ = false;
}

void Autopilot::OnDisable() { Release(); }
