#pragma once
// Tells the renderer what colour each part of a fighter is: its outfit's skin, shirt,
// trousers and shoes on the ragdoll's limbs, its gloves on the hands.
namespace FighterLook {
// Installs the colours on the running renderer; does nothing without one.
void Install();
}
