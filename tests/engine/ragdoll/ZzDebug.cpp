/*
 * Steps a humanoid ragdoll puppet for 120 frames and prints how far its muscles are from their
 * targets and how fast they move. Environment variables choose the setup, so one build can compare
 * runs with and without floor, gravity or behaviour. It asserts nothing: the printed table is the
 * result.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/BehaviourPuppet.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "tests/support/TestWorld.h"
using namespace engine;
class ZzDebug : public test::CoreTest {};
TEST_F(ZzDebug, Print) {
  E().AddModule(std::make_unique<Physics>());
  GameObject* floor = GameObject::Create("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  // The box is 1 high and centred at y = -0.5, so its top lies at y = 0. Setting the variable to
  // anything, even 0, removes the collider.
  if (!getenv("NOFLOOR")) floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
  GameObject* body = GameObject::Create("Body");
  BuildSkeleton(&body->transform());
  GameObject* po = GameObject::Create("Puppet");
  auto* puppet = po->AddComponent<RagdollPuppet>();
  BehaviourPuppet* bp = getenv("BEH") ? po->AddComponent<BehaviourPuppet>() : nullptr;
  if (bp) bp->OnMuscleCollision().Add([](const MuscleCollision& c) { printf("  coll m%d with %s stay=%d\n", c.muscleIndex, c.collision->gameObject()->Name().c_str(), c.isStay); });
  RagdollConfig cfg;
  // atof gives 0 for text that is not a number.
  if (getenv("DRIVE")) cfg.driveFrequency = atof(getenv("DRIVE"));
  if (getenv("PIN")) cfg.pinFrequency = atof(getenv("PIN"));
  puppet->BuildHumanoid(&body->transform(), cfg);
  if (getenv("MW")) puppet->SetMuscleWeight(atof(getenv("MW")));
  if (getenv("PW")) puppet->SetPinWeight(atof(getenv("PW")));
  if (getenv("NOGRAV")) Physics::Current()->SetGravity({0,0,0});
  for (int f = 0; f < 120; ++f) {
    E().RunFrames(1);
    // Prints frames 0 to 7, then every sixth: 12, 18, up to 114.
    if (f % 6 == 0 || f < 8) {
      printf("f%3d", f);
      for (int i = 0; i < 15; ++i) {
        Muscle* m = puppet->GetMuscle(i);
        // Zero when the muscle sits on its target.
        Vector3 d = m->Position() - m->Target()->Position();
        Vector3 v = m->Body()->Velocity();
        printf(" %d:(%.3f %.3f %.3f|%.2f %.2f %.2f)", i, d.x, d.y, d.z, v.x, v.y, v.z);
      }
      printf("\n");
    }
  }
}
