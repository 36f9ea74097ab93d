#include "game/weapons/Weapon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "game/foundation/SoundManager.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/WeaponUtils.h"

KA_REGISTER_COMPONENT(Weapon)
KA_REGISTER_COMPONENT(WeaponHolder)

namespace weapon_utils {

float RealNow() { return static_cast<float>(engine::Time::RealtimeSinceStartup()); }

void PlaySFX(const std::string& name) {
  if (SoundManager* s = SoundManager::Instance()) s->PlaySFX(name, 1.0f);
}

engine::GameObject* SpawnAt(const engine::Prefab* prefab, engine::Vector3 position, engine::Quaternion rotation,
                            engine::Transform* parent) {
  engine::GameObject* g = engine::Instantiate(prefab, parent);
  if (g == nullptr) return nullptr;
  g->transform().SetPosition(position);
  g->transform().SetRotation(rotation);
  return g;
}

bool ReadTemplate(const engine::Json::Value& in, std::shared_ptr<const engine::Prefab>& field,
                  engine::FieldContext& ctx, const std::string& fieldName) {
  if (!in.is_object()) return engine::FieldCodec<std::shared_ptr<const engine::Prefab>>::Read(in, field, ctx);
  auto prefab = std::make_shared<engine::Prefab>();
  std::string file = ctx.file;
  const std::string suffix = ".prefab.json";
  if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
    file.resize(file.size() - suffix.size());
  // Only used to name the file in messages about the inline tree.
  prefab->path = file + "#" + ctx.objectPath + "." + fieldName;
  prefab->root = in;
  field = std::move(prefab);
  return true;
}

}  // namespace weapon_utils

CharacterBase* Weapon::Owner() const { return owner_.Get(); }
void Weapon::SetOwner(CharacterBase* owner) { owner_ = owner; }
bool Weapon::IsPickedUp() const { return owner_.Get() != nullptr; }

void Weapon::Awake() {
  weaponColliders.clear();
  for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>(true))
    weaponColliders.emplace_back(c);
}

engine::Rigidbody* Weapon::Body() const {
  for (engine::Rigidbody* body : gameObject().GetComponents<engine::Rigidbody>())
    if (body->Enabled()) return body;
  return nullptr;
}

bool Weapon::PickUpLockOver() const {
  // A hair of slack for the rounding of the clock's sums.
  return engine::Time::RealtimeSinceStartup() - dropTime_ >= static_cast<double>(PICK_UP_LOCK) - 1e-6;
}

void Weapon::OnPickUpTrigger(engine::Collider& collider) {
  if (!PickUpLockOver() || IsPickedUp()) return;
  if (!weapon_utils::InLayerMask(characterLayers, collider.gameObject().Layer())) return;
  CharacterBase* fighter = collider.gameObject().GetComponentInParent<CharacterBase>();
  if (fighter == nullptr || !fighter->Standing() || fighter->Holding()) return;
  SetOwner(fighter);
  fighter->PickUp(this);
}

void Weapon::OnPickUp(CharacterBase& fighter) {
  // Also when the fighter was handed the weapon without walking into it.
  owner_ = &fighter;
  // Out of the world at once; the components themselves go at the end of the frame.
  for (engine::Rigidbody* body : gameObject().GetComponents<engine::Rigidbody>()) {
    body->SetEnabled(false);
    engine::Object::Destroy(body);
  }
  if (::WeaponHolder* holder = fighter.WeaponHolder.Get()) {
    transform().SetParent(&holder->transform(), false);
    transform().SetLocalPosition({});
    transform().SetLocalRotation(engine::Quaternion::Identity());
  }
  IgnoreHolder(fighter);
}

void Weapon::IgnoreHolder(CharacterBase& fighter) {
  // Only the fighter holding it now: a weapon taken from another fighter must be able
  // to hit that one (it has left that one's reach, mounted in the new hand).
  ReleaseHolder(true);
  engine::Physics* physics = engine::Physics::Current();
  if (physics == nullptr) return;
  // The right hand is the one the weapon sits in. The rest of the holder's puppet and
  // its movement capsule are kept off too: the puppet never touches what rides on the
  // animated skeleton, and a weapon knocking against its own holder would hurt it
  // (melee) or be flung off course the moment it is thrown.
  std::vector<engine::Collider*> holder;
  auto add = [&holder](const engine::GameObject& g) {
    for (engine::Collider* c : g.GetComponents<engine::Collider>())
      if (!c->IsTrigger()) holder.push_back(c);
  };
  if (engine::Muscle* hand = fighter.RightHandMuscle.Get()) add(hand->gameObject());
  if (engine::RagdollPuppet* puppet = fighter.ragdollPuppet.Get())
    for (const auto& ref : puppet->Muscles())
      if (engine::Muscle* m = ref.Get(); m != nullptr && m != fighter.RightHandMuscle.Get()) add(m->gameObject());
  if (CustomCharacter* body = fighter.character.Get()) add(body->gameObject());
  for (const auto& ref : weaponColliders) {
    engine::Collider* own = ref.Get();
    if (own == nullptr || own->IsTrigger()) continue;
    for (engine::Collider* other : holder) {
      // A pair kept apart for some other reason stays apart after the drop.
      if (physics->GetIgnoreCollision(own, other)) continue;
      physics->IgnoreCollision(own, other);
      holderPairs_.emplace_back(own, other);
    }
  }
}

void Weapon::ReleaseHolder(bool all) {
  engine::Physics* physics = engine::Physics::Current();
  std::erase_if(holderPairs_, [physics, all](const auto& pair) {
    engine::Collider* own = pair.first.Get();
    engine::Collider* other = pair.second.Get();
    if (own == nullptr || other == nullptr || physics == nullptr) return true;  // the world forgot them
    if (!all && own->Bounds().Intersects(other->Bounds())) return false;
    physics->IgnoreCollision(own, other, false);
    return true;
  });
}

void Weapon::FixedUpdate() {
  // A weapon lets go of its holder from inside the hand: meeting the hand (or the arm
  // it lies on, or the thrower's body) at once would leave it resting there or push it
  // off course. Each pair meets again once the two have come apart.
  if (!IsPickedUp() && !holderPairs_.empty()) ReleaseHolder(false);
}

void Weapon::OnDrop(CharacterBase& /*fighter*/) {
  // A body switched off by a pick-up earlier in this frame is on its way out.
  bool hasBody = false;
  for (engine::Rigidbody* body : gameObject().GetComponents<engine::Rigidbody>()) hasBody |= body->Enabled();
  if (!hasBody) gameObject().AddComponent<engine::Rigidbody>();
  owner_ = nullptr;
  dropTime_ = engine::Time::RealtimeSinceStartup();
  ReleaseHolder(false);
}

bool Weapon::Attack(CharacterBase& /*fighter*/) { return true; }
