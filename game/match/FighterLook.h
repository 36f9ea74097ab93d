#pragma once
// Tells the renderer what colour each part of a fighter is: its outfit's skin, shirt,
// trousers and shoes on the ragdoll's limbs, its gloves' colour on the hands.
#include "engine/data/Json.h"

namespace engine {
class GameObject;
}

namespace FighterLook {
// Installs the colours on the running renderer; does nothing without one.
void Install();
// A display copy of the player's fighter on a screen: no overlay, blue gloves, and the
// fighter itself switched off so it only stands there.
void DressForDisplay(engine::GameObject& instance);
// For a display copy moved onto a screen's own layer (shop, chest room): its movement
// capsule, normally on a layer that is neither drawn nor meets the limbs, would be drawn
// over the fighter and shove the limbs about, so it is held still and its colliders go.
void HoldMovementBodyStill(engine::GameObject& instance);
// Whether a template's object tree holds an animated model (an Animator) anywhere.
bool HasAnimatedModel(const engine::Json::Value& object);
}
