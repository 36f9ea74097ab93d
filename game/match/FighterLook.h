#pragma once
// Tells the renderer what colour each part of a fighter is: its outfit's skin, shirt,
// trousers and shoes on the ragdoll's limbs, its gloves' colour on the hands.
namespace engine {
class GameObject;
}

namespace FighterLook {
// Installs the colours on the running renderer; does nothing without one.
void Install();
// A display copy of the player's fighter on a screen: no overlay, blue gloves, and the
// fighter itself switched off so it only stands there.
void DressForDisplay(engine::GameObject& instance);
}
