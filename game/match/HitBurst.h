#pragma once
// The spray of sparks and the flash where a blow lands; also the confetti over a
// winner. A burst owns a fixed set of ball-shaped pieces that it reuses every time it
// plays: they fly out from the burst, fall, shrink and cool from hot white to their
// own colour, and a burst played from code switches itself off when the last one has
// gone, ready to be played again.
//
// Directions come from a fixed pattern turned by a counter of the game's own, never
// from engine::Random: an effect must not change what the match deals next, and the
// same blows must make the same picture. Runs on game time, so a hit-stop holds the
// flash on screen and a knock-out's slow motion slows the sparks too.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/SceneFile.h"

namespace engine {
class ShapeRenderer;
}

class HitBurst : public engine::Component {
  KA_COMPONENT(HitBurst)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("pieces", &HitBurst::pieces);
    f("speed", &HitBurst::speed);
    f("upward", &HitBurst::upward);
    f("gravity", &HitBurst::gravity);
    f("lifeTime", &HitBurst::lifeTime);
    f("size", &HitBurst::size);
    f("colors", &HitBurst::colors);
    f("flashColor", &HitBurst::flashColor);
    f("flashSize", &HitBurst::flashSize);
    f("flashTime", &HitBurst::flashTime);
    f("playOnEnable", &HitBurst::playOnEnable);
    f("repeatEvery", &HitBurst::repeatEvery);
  }

  // How many pieces fly at strength 1; a stronger blow sends more (up to twice as many).
  int pieces = 10;
  float speed = 4.0f;      // world units a second at strength 1
  float upward = 0.3f;     // added to every piece's direction before it is scaled, so a burst leans up
  float gravity = 9.0f;    // world units a second squared, pulling down
  float lifeTime = 0.35f;  // seconds of game time a piece lives
  float size = 0.14f;      // a piece's diameter when it starts
  // The pieces take these colours in turn; they start hot (nearly white) and cool to them.
  std::vector<engine::Color> colors{{1.0f, 0.78f, 0.2f, 1}, {1.0f, 0.45f, 0.1f, 1}};
  engine::Color flashColor{1.0f, 0.97f, 0.8f, 1};
  float flashSize = 0.4f;  // diameter of the flash at its widest, at strength 1; 0: no flash
  float flashTime = 0.09f;
  // For a burst that lives in a scene or a template (the win's confetti, a weapon's
  // spark): it plays each time it shows and never switches itself off.
  bool playOnEnable = false;
  // Non-zero: a fountain that keeps going while shown, each piece leaving again as it
  // dies, all of them in turn over this many seconds. 0 plays once.
  float repeatEvery = 0;

  // Starts over from the burst's position: a spare strength of 1 is a plain punch, a
  // knock-out is stronger. Activates the object if it is not.
  void Play(float strength = 1.0f);
  // Whether any piece or the flash is still showing.
  bool Playing() const { return playing_; }
  float Strength() const { return strength_; }
  // Pieces that are still showing, and where the first live one is (for tests and checks).
  int LivePieces() const;
  float FlashDiameter() const;

  void OnEnable() override;
  void Update() override;

 private:
  struct Piece {
    engine::GameObject* object = nullptr;
    engine::ShapeRenderer* shape = nullptr;
    engine::Vector3 position{}, velocity{};
    engine::Color color{};
    float age = 0, life = 0;
    bool live = false;
  };
  void EnsurePieces(int count);
  // Sends piece `index` of `count` out from the burst's position.
  void Launch(Piece& p, int index, int count);
  void Step(float dt);

  std::vector<Piece> pieces_;
  engine::GameObject* flash_ = nullptr;
  engine::ShapeRenderer* flashShape_ = nullptr;
  float flashAge_ = 0;
  float strength_ = 1;
  bool playing_ = false;
  bool starting_ = false;  // Play is switching the object on: OnEnable must not start a second burst
};
