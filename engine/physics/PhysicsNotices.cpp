// After a step: the contacts Bullet found, sorted into pairs of colliders, and the
// enter / stay / exit notices sent for them.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_detail;

// --- notices ---

void Physics::CollectContacts() {
  Notices& n = *notices_;
  // The list is refilled from nothing at each call, so the indices kept in a PairRecord from an
  // earlier step no longer point at that step's contacts.
  n.contacts.clear();
  btDispatcher* d = world_->world->getDispatcher();
  const int manifolds = d->getNumManifolds();
  uint32_t seq = 0;
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    // Bullet keeps a manifold while the bounds of two objects overlap, so one without points is
    // near but not touching.
    if (points == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    if (InfoOf(oa) == nullptr || InfoOf(ob) == nullptr) continue;
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      // One object may hold several colliders, so the point's index picks the child. Points that
      // resolve to no collider, or to the same one twice, are dropped.
      Collider* ca = ColliderOf(oa, pt.m_index0);
      Collider* cb = ColliderOf(ob, pt.m_index1);
      if (ca == nullptr || cb == nullptr || ca == cb) continue;
      const bool trigger = ca->asTrigger_ || cb->asTrigger_;
      // The distance is negative when the shapes overlap. At 0.01 with no applied impulse a solid
      // point is dropped, at 0.01 with an impulse of 2 it counts, and a trigger point at 0.01 is
      // dropped either way.
      const btScalar dist = pt.getDistance();
      // Touching: overlapping, or (solids) held apart by the solver in this step.
      if (trigger ? dist > 0 : (dist > 0 && pt.m_appliedImpulse <= 0)) continue;
      Vector3 normal = FromBt(pt.m_normalWorldOnB);
      // What the solver applied to A at this point: the push along the normal plus friction along
      // its two lateral directions.
      Vector3 impulse =
          FromBt(pt.m_normalWorldOnB * pt.m_appliedImpulse + pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                 pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2);
      ContactRecord r;
      r.key = PairKey::Of(ca->InstanceId(), cb->InstanceId());
      // std::sort does not keep equal elements in order, so this number holds the points of one
      // pair in the order they were found.
      r.seq = seq++;
      r.trigger = trigger;
      r.point = FromBt((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * btScalar(0.5));
      r.separation = dist;
      // Bullet's order of A and B says nothing about creation order. With ids 9 and 4 the key is
      // {4, 9}: the collider with id 9 becomes b, and normal and impulse are negated to be seen
      // from 4.
      if (ca->InstanceId() < cb->InstanceId()) {
        r.a = ca;
        r.b = cb;
        r.normalOnA = normal;
        r.impulseOnA = impulse;
      } else {
        r.a = cb;
        r.b = ca;
        r.normalOnA = -normal;
        r.impulseOnA = -impulse;
      }
      n.contacts.push_back(r);
    }
  }
  std::sort(n.contacts.begin(), n.contacts.end(), [](const ContactRecord& x, const ContactRecord& y) {
    if (!(x.key == y.key)) return x.key < y.key;
    return x.seq < y.seq;
  });
  n.pairs.clear();
  // Equal keys lie side by side after the sort, so each run becomes one pair. Keys (1,2), (1,2),
  // (1,5) give a pair with first 0 and count 2, then one with first 2 and count 1.
  for (uint32_t i = 0; i < n.contacts.size();) {
    const ContactRecord& r = n.contacts[i];
    PairRecord pr;
    pr.key = r.key;
    pr.a = r.a;
    pr.b = r.b;
    // The first record speaks for the whole run, as the flag comes from the two colliders and not
    // from the point.
    pr.trigger = r.trigger;
    pr.first = i;
    uint32_t k = i;
    while (k < n.contacts.size() && n.contacts[k].key == r.key) {
      pr.impulseOnA += n.contacts[k].impulseOnA;
      ++k;
    }
    pr.count = k - i;
    n.pairs.push_back(pr);
    i = k;
  }
}

namespace {

enum class Phase { Enter, Stay, Exit };

// Every component of `object` that listens to this kind of notice, while the object
// stays active. Index walk: a notice may add components.
template <class F>
void SendToObject(GameObject& object, Component::FrameCall kind, F&& call) {
  // The count is taken once, so components added by a notice are not called in this walk. The
  // second bound in the loop covers a list that shrinks meanwhile.
  const size_t count = object.Components().size();
  for (size_t i = 0; i < count && i < object.Components().size(); ++i) {
    // Asked again before each component, as the one called before may have switched the object
    // off.
    if (!object.ActiveInHierarchy()) return;
    Component& c = *object.Components()[i];
    if (c.HasWork(kind)) call(c);
  }
}

bool AnyListens(const GameObject& object, Component::FrameCall kind) {
  for (const auto& c : object.Components())
    if (c->HasWork(kind)) return true;
  return false;
}

// Whether a notice to this collider would reach anyone: its object, or its body's.
bool ColliderListens(const Collider& c, const Rigidbody* body, Component::FrameCall kind) {
  if (AnyListens(c.gameObject(), kind)) return true;
  return body != nullptr && &body->gameObject() != &c.gameObject() && AnyListens(body->gameObject(), kind);
}

}  // namespace

// Needs the pairs of a fresh CollectContacts: the swap at the end leaves the older list in pairs,
// so a second call without collecting would compare against outdated contacts.
void Physics::DeliverNotices() {
  Notices& n = *notices_;

  // The point velocity of a collider's body at the start of the step.
  auto velocityAt = [](const Collider& c, Vector3 point) -> Vector3 {
    const Rigidbody* rb = c.attached_;
    if (rb == nullptr || !rb->inWorld_) return {};
    // A kinematic body is not changed by the contact, so its present velocity serves: linear plus
    // angular crossed with the arm from its centre to the point.
    if (rb->isKinematic_) {
      const btRigidBody* b = rb->body_.get();
      Vector3 r = point - FromBt(b->getWorldTransform().getOrigin());
      return FromBt(b->getLinearVelocity()) + Vector3::Cross(FromBt(b->getAngularVelocity()), r);
    }
    // By now the solver has altered a dynamic body's velocity. The values SyncBodies saved before
    // the step give the speed of approach.
    return rb->prevVelocity_ + Vector3::Cross(rb->prevAngularVelocity_, point - rb->prevCenter_);
  };

  // A notice reaches the collider's object and, when it rides on a body elsewhere in
  // the tree, the body's object too.
  auto sendToColliderAndBody = [](Collider& self, Component::FrameCall kind, const auto& call) {
    GameObject& g = self.gameObject();
    Rigidbody* rb = self.attached_;
    GameObject* bodyObject = rb != nullptr ? &rb->gameObject() : nullptr;
    SendToObject(g, kind, call);
    if (bodyObject != nullptr && bodyObject != &g) SendToObject(*bodyObject, kind, call);
  };

  auto sendTrigger = [&sendToColliderAndBody](Phase phase, Collider& self, Collider& other) {
    auto call = [&](Component& comp) {
      switch (phase) {
        case Phase::Enter:
          comp.OnTriggerEnter(other);
          break;
        case Phase::Stay:
          comp.OnTriggerStay(other);
          break;
        case Phase::Exit:
          comp.OnTriggerExit(other);
          break;
      }
    };
    sendToColliderAndBody(self, Component::kTriggerCalls, call);
  };

  auto sendCollision = [&sendToColliderAndBody](Phase phase, Collider& self, const Collision& collision) {
    auto call = [&](Component& comp) {
      switch (phase) {
        case Phase::Enter:
          comp.OnCollisionEnter(collision);
          break;
        case Phase::Stay:
          comp.OnCollisionStay(collision);
          break;
        case Phase::Exit:
          comp.OnCollisionExit(collision);
          break;
      }
    };
    sendToColliderAndBody(self, Component::kCollisionCalls, call);
  };

  auto deliver = [&](Phase phase, const PairRecord& pr) {
    Collider* a = pr.a.Get();
    Collider* b = pr.b.Get();
    // If either collider is gone the pair ends silently: the one that remains gets no Exit either.
    if (a == nullptr || b == nullptr) return;
    if (pr.trigger) {
      sendTrigger(phase, *a, *b);
      // The first notice may have destroyed a collider, so both references are resolved again
      // before the other side is told.
      if ((a = pr.a.Get()) == nullptr || (b = pr.b.Get()) == nullptr) return;
      sendTrigger(phase, *b, *a);
      return;
    }
    Vector3 relative;  // b's velocity minus a's
    // An Exit pair comes from the previous step, and its first and count refer to a contact list
    // that has been refilled since. They must not be used here or below.
    if (phase != Phase::Exit && pr.count > 0) {
      Vector3 p = n.contacts[pr.first].point;
      // With a moving at (2,0,0) and b at rest this is (-2,0,0). Side a receives it as it is, side
      // b with the sign turned.
      relative = velocityAt(*b, p) - velocityAt(*a, p);
    }
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? pr.a.Get() : pr.b.Get();
      Collider* other = side == 0 ? pr.b.Get() : pr.a.Get();
      if (self == nullptr || other == nullptr) return;
      // Spares building the contact list for a side where nobody would be called.
      if (!ColliderListens(*self, self->attached_, Component::kCollisionCalls)) continue;
      const float sign = side == 0 ? 1.0f : -1.0f;
      n.scratch.clear();
      if (phase != Phase::Exit) {
        for (uint32_t k = pr.first; k < pr.first + pr.count; ++k) {
          const ContactRecord& r = n.contacts[k];
          n.scratch.push_back({r.point, r.normalOnA * sign, r.separation, self, other});
        }
      }
      Collision collision;
      collision.collider = other;
      collision.rigidbody = other->attached_;
      // A view into the shared scratch list, which the next side or pair overwrites: a listener
      // that wants the contacts after its call has to copy them.
      collision.contacts = std::span<const ContactPoint>(n.scratch.data(), n.scratch.size());
      if (phase != Phase::Exit) {
        collision.impulse = pr.impulseOnA * sign;
        collision.relativeVelocity = relative * sign;
      }
      sendCollision(phase, *self, collision);
    }
  };

  // Both lists are sorted by key, so one merge walk finds all changes. With previous {A, B} and
  // current {B, C}, A gets Exit, B gets Stay and C gets Enter.
  size_t i = 0, j = 0;
  const auto& prev = n.previous;
  const auto& cur = n.pairs;
  while (i < prev.size() || j < cur.size()) {
    if (j == cur.size() || (i < prev.size() && prev[i].key < cur[j].key)) {
      deliver(Phase::Exit, prev[i++]);
    } else if (i == prev.size() || cur[j].key < prev[i].key) {
      deliver(Phase::Enter, cur[j++]);
    } else {
      // A collider turned into a trigger, or back, while touching: the old kind of contact is
      // ended and the new kind begun, so that Enter and Exit stay matched for each kind.
      if (prev[i].trigger != cur[j].trigger) {
        deliver(Phase::Exit, prev[i]);
        deliver(Phase::Enter, cur[j]);
      } else {
        deliver(Phase::Stay, cur[j]);
      }
      ++i;
      ++j;
    }
  }
  // This step's pairs become the ones to compare with next time, and the old list keeps its memory
  // for the next collection.
  std::swap(n.previous, n.pairs);
}

}  // namespace engine
