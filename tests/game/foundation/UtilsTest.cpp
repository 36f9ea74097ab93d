/*
 * Exercises the shared helpers against a live engine: layer changes, random draws, the names list,
 * tap blocking, layer masks and toasts. The fixtures build on CoreTest, which supplies engine_ and
 * dir_; tests of state that belongs to one engine replace engine_ with a new one over the same
 * data folder. Tests that compare frequencies fix the seed first, so their tolerances give the
 * same verdict on each run. Tap and toast tests move time with RunFrames and RunSeconds, and check
 * the state before and after the frames that change it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToastOverlay.h"
#include "game/foundation/AntiDoubleClick.h"
#include "game/foundation/LayerMaskExtensions.h"
#include "game/foundation/NamesGenerator.h"
#include "game/foundation/RandomPercent.h"
#include "game/foundation/Utils.h"
#include "tests/support/TestWorld.h"

using engine::GameObject;
using engine::Vector2;

namespace {

class UtilsTest : public engine::test::CoreTest {
 protected:
  void RunSeconds(double s) { E().RunSeconds(s); }
};

// --- layers -----------------------------------------------------------------------------

TEST_F(UtilsTest, SetLayerRecursivelyReachesEveryDescendantIncludingInactiveOnes) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", &root->transform());
  GameObject* b = GameObject::Create("b", &root->transform());
  GameObject* a1 = GameObject::Create("a1", &a->transform());
  GameObject* b1 = GameObject::Create("b1", &b->transform());
  GameObject* b2 = GameObject::Create("b2", &b->transform());
  GameObject* other = GameObject::Create("other");
  // Switching off a takes a1 out with it, while b2 is off under an active parent, so a walk that
  // skipped inactive children would miss all three.
  a->SetActive(false);  // a and a1 are inactive in the hierarchy
  b2->SetActive(false);

  tolvark::Utils::SetLayerRecursively(root, 5);

  for (GameObject* g : {root, a, b, a1, b1, b2}) EXPECT_EQ(g->Layer(), 5) << g->Name();
  // An object outside the tree keeps the default layer, so the change went down from root and not
  // across the scene.
  EXPECT_EQ(other->Layer(), 0);
  // No assertion follows: the check is that a null root returns without crashing.
  tolvark::Utils::SetLayerRecursively(nullptr, 5);  // ignored
}

// --- random helpers ---------------------------------------------------------------------

struct PercentCase {
  // A zero or negative weight still takes up an index, so positions here match those in share and
  // counts.
  std::vector<int> weights;
  std::vector<double> share;  // expected share of each index
  // Absolute difference in share. 0.03 over 20000 draws allows 600 either way; 0.0 for {0, 5}
  // demands an exact result, possible because index 1 is the sole candidate.
  double tolerance;
};

TEST_F(UtilsTest, RandomPercentFollowsTheWeights) {
  const std::vector<PercentCase> cases = {
      {{70, 30}, {0.70, 0.30}, 0.03},
      {{0, 5}, {0.0, 1.0}, 0.0},
      {{99, 1}, {0.99, 0.01}, 0.006},
      {{-3, 2, 0, 2}, {0.0, 0.5, 0.0, 0.5}, 0.03},
  };
  const int kDraws = 20000;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.weights));
    // Reseeding per case keeps a case's draws independent of the cases run before it.
    engine::Random::InitState(20240611);
    tolvark::RandomPercent chooser(c.weights);
    std::vector<int> counts(c.weights.size(), 0);
    for (int i = 0; i < kDraws; ++i) {
      int index = chooser.RandomValue();
      // ASSERT rather than EXPECT, because the index subscripts counts right after and a bad one
      // must stop the test first.
      ASSERT_GE(index, 0);
      ASSERT_LT(index, static_cast<int>(counts.size()));
      ++counts[index];
    }
    for (size_t i = 0; i < counts.size(); ++i) {
      double share = static_cast<double>(counts[i]) / kDraws;
      // For {99, 1} the 0.006 tolerance asks for 80 to 320 draws of index 1 out of 20000, so
      // losing the rare entry altogether would fail.
      EXPECT_NEAR(share, c.share[i], c.tolerance) << "index " << i;
      // The tolerance alone is too loose here: in {-3, 2, 0, 2} it would let up to 600 draws of a
      // barred index through, so those are also checked for exactly zero.
      if (c.share[i] == 0) {
        EXPECT_EQ(counts[i], 0) << "a non-positive weight never comes out";
      }
    }
  }
}

TEST_F(UtilsTest, RandomPercentExpandsWeightsInIndexOrder) {
  tolvark::RandomPercent chooser({2, -1, 0, 3});
  // Weight 2 gives two copies of index 0, -1 and 0 give none, and 3 gives three copies of index 3.
  // An even pick from this vector has chances 2/5 and 3/5.
  EXPECT_EQ(chooser.data, (std::vector<int>{0, 0, 3, 3, 3}));
}

TEST_F(UtilsTest, RandomSignIsMinusOrPlusOneEvenly) {
  engine::Random::InitState(7);
  int plus = 0;
  const int kDraws = 10000;
  for (int i = 0; i < kDraws; ++i) {
    int s = tolvark::Utils::RandomSign();
    ASSERT_TRUE(s == 1 || s == -1) << s;
    // The comparison adds 1 or 0, so plus counts the positive signs; the check below accepts 4700
    // to 5300 of them.
    plus += s == 1;
  }
  EXPECT_NEAR(static_cast<double>(plus) / kDraws, 0.5, 0.03);
}

// Twice the signed area of triangle o, a, b; the sign tells on which side of the line o-a the
// point b lies. (0,0), (1,0), (0,1) gives 1, and swapping the last two gives -1.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The point is outside when it lies on different sides of different edges. Only mixed signs reject
// it, so the corners may be given in either winding, and eps lets points on an edge pass despite
// float rounding.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  const float eps = 1e-4f;
  float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  bool hasNeg = d1 < -eps || d2 < -eps || d3 < -eps;
  bool hasPos = d1 > eps || d2 > eps || d3 > eps;
  return !(hasNeg && hasPos);
}

TEST_F(UtilsTest, RandomWithinTrianglePointsLieInsideAndSpreadEvenly) {
  engine::Random::InitState(99);
  const Vector2 a{-2, 1}, b{6, 0}, c{1, 7};
  // The extra corner is far away, so if it took part in the draw, points would land outside a, b,
  // c and fail the InTriangle check.
  const std::vector<Vector2> triangle = {a, b, c, Vector2{100, 100}};  // only the first three count
  // The midpoints cut the triangle into four of equal area.
  const Vector2 ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, ca = (c + a) * 0.5f;
  // The first three parts hold one corner each and the last is the middle. Draws that crowd
  // towards a corner or the centre would upset the even quarters.
  const Vector2 parts[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
  int counts[4] = {0, 0, 0, 0};
  const int kDraws = 8000;
  for (int i = 0; i < kDraws; ++i) {
    Vector2 p = tolvark::Utils::RandomWithinTriangle(triangle);
    ASSERT_TRUE(InTriangle(p, a, b, c)) << p.x << ", " << p.y;
    for (int k = 0; k < 4; ++k)
      if (InTriangle(p, parts[k][0], parts[k][1], parts[k][2])) {
        ++counts[k];
        // A point on a shared edge passes for more than one part; stopping at the first match
        // counts it once.
        break;
      }
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(static_cast<double>(counts[k]) / kDraws, 0.25, 0.03) << "part " << k;
  // Two corners make no triangle, and the answer is then the zero vector.
  EXPECT_EQ(tolvark::Utils::RandomWithinTriangle({a, b}), Vector2{});
}

// --- names ------------------------------------------------------------------------------

class NamesTest : public engine::test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    UseRoot(KA_ASSETS_DIR);
  }
  // Tests here move the asset root elsewhere, so it is put back before the base class shuts down.
  void TearDown() override {
    UseRoot(KA_ASSETS_DIR);
    CoreTest::TearDown();
  }
  // The cache is cleared along with the switch, as an asset read under the old root could
  // otherwise still be served from memory.
  static void UseRoot(const std::filesystem::path& root) {
    engine::Resources::SetRoot(root);
    engine::Resources::ClearCache();
  }
  // A new engine, as a new process would start.
  void Restart() {
    // The old engine is destroyed before the new one is built; assigning the new one directly
    // would have both alive during construction. The data folder stays the same.
    engine_.reset();
    engine::EngineConfig config;
    config.dataDir = dir_->Path();
    engine_ = std::make_unique<engine::Engine>(config);
  }
  using Names = AINamesGenerator::Utils;
};

TEST_F(NamesTest, ListLoadsOnceAndNamesComeFromIt) {
  const Names::NamesList* list = Names::CurrentNamesList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->names.size(), 300u);
  // Compares addresses: the second request must return the same list object, not an equal copy.
  EXPECT_EQ(Names::CurrentNamesList(), list);

  for (int i = 0; i < 50; ++i) {
    std::string name = Names::GetRandomName();
    EXPECT_NE(std::find(list->names.begin(), list->names.end(), name), list->names.end()) << name;
  }

  // Kept for the rest of the engine's life even when the asset goes away.
  UseRoot(dir_->Path());
  // The root is now an empty folder and the cache is clear, so the same pointer can come only from
  // a list already held.
  EXPECT_EQ(Names::CurrentNamesList(), list);
}

TEST_F(NamesTest, AllNamesComeOutPermutedAndOneMoreThrows) {
  const auto& names = Names::CurrentNamesList()->names;
  const int count = static_cast<int>(names.size());
  engine::Random::InitState(3);

  std::vector<std::string> drawn = Names::GetRandomNames(count);
  ASSERT_EQ(drawn.size(), names.size());
  EXPECT_NE(drawn, names) << "the draw order is random";
  // Sorting copies lets the two be compared regardless of order; equality also requires each name
  // to occur equally often in both.
  std::vector<std::string> sortedDrawn = drawn, sortedNames = names;
  std::sort(sortedDrawn.begin(), sortedDrawn.end());
  std::sort(sortedNames.begin(), sortedNames.end());
  EXPECT_EQ(sortedDrawn, sortedNames) << "every name exactly once";

  std::vector<std::string> three = Names::GetRandomNames(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_TRUE(three[0] != three[1] && three[1] != three[2] && three[0] != three[2]);
  EXPECT_TRUE(Names::GetRandomNames(0).empty());

  try {
    Names::GetRandomNames(count + 1);
    // FAIL returns from the test when nothing was thrown. The request is for 301 names out of 300,
    // one past the limit, while asking for all 300 succeeded above.
    FAIL() << "expected std::out_of_range";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Asking for more random names than there actually are!");
  }
  EXPECT_EQ(Names::CurrentNamesList()->names.size(), names.size()) << "the list itself is untouched";
}

TEST_F(NamesTest, MissingAssetLogsAndGivesNothing) {
  UseRoot(dir_->Path());  // an empty folder
  // The root alone is not enough, since a list already loaded lives as long as its engine; the
  // restart makes the next request look for the asset.
  Restart();
  engine::LogCapture log;
  EXPECT_EQ(Names::CurrentNamesList(), nullptr);
  EXPECT_EQ(Names::GetRandomName(), "");
  // Without a list, asking for three names gives an empty vector and not the out_of_range of a
  // list that is too short.
  EXPECT_TRUE(Names::GetRandomNames(3).empty());
  EXPECT_GE(log.CountLevel(engine::LogLevel::Error), 1);
  // Equal counts tie the errors to this asset: an unrelated error would raise the right side
  // alone.
  EXPECT_EQ(log.CountContaining("Texts/NamesList"), log.CountLevel(engine::LogLevel::Error));

  // Once the asset is there, a later request loads it.
  UseRoot(KA_ASSETS_DIR);
  EXPECT_NE(Names::CurrentNamesList(), nullptr);
}

TEST_F(NamesTest, EachEngineLoadsTheListAfresh) {
  // With one name in the list the random pick is certain, so no seed is needed.
  engine::Resources::AddText("Texts/NamesList", R"({"names": ["Solo"]})");
  EXPECT_EQ(Names::GetRandomName(), "Solo");
  UseRoot(KA_ASSETS_DIR);  // drops the text given in memory
  Restart();
  EXPECT_EQ(Names::CurrentNamesList()->names.size(), 300u);
}

// --- tap blocking -----------------------------------------------------------------------

class AntiDoubleClickTest : public engine::test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    button = GameObject::Create("button");
    image = button->AddComponent<engine::Image>();
    auto* b = button->AddComponent<engine::Button>();
    anti = button->AddComponent<AntiDoubleClick>();
    // Counts the presses that get through to the button, which a blocked tap must not add to.
    b->OnClick().AddListener([this] { ++presses; });
    RunFrames(1);
  }
  // Goes through the event system rather than calling the button, so that the image's raycast
  // setting decides whether the tap lands.
  bool Tap() { return engine::EventSystem::Click(*button); }
  void RunSeconds(double s) { E().RunSeconds(s); }

  GameObject* button = nullptr;
  engine::Image* image = nullptr;
  AntiDoubleClick* anti = nullptr;
  int presses = 0;
};

struct SecondTapCase {
  const char* name;
  float timeScale;
  // Game time passed is this times timeScale: 1.5 at half speed is 0.75, inside the one-second
  // block, while 2.1 gives 1.05 and is past it.
  double after;  // real seconds between the taps
  bool accepted;
};

TEST_F(AntiDoubleClickTest, SecondTapIsBlockedForAntiTimeOfGameTime) {
  const std::vector<SecondTapCase> cases = {
      {"half a second later", 1, 0.5, false},
      {"1.1 seconds later", 1, 1.1, true},
      {"paused game, 5 seconds later", 0, 5.0, false},
      {"half speed, 1.5 seconds later", 0.5f, 1.5, false},
      {"half speed, 2.1 seconds later", 0.5f, 2.1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored before the wait, because after the paused case two real seconds would add no game
    // time and the earlier block would still stand.
    engine::Time::SetTimeScale(1);
    RunSeconds(2);  // any earlier block has run out
    presses = 0;
    ASSERT_TRUE(image->RaycastTarget());

    EXPECT_TRUE(Tap());
    EXPECT_EQ(presses, 1);
    // This is how the block works: the image stops taking raycasts, so the next tap finds nothing
    // to hit.
    EXPECT_FALSE(image->RaycastTarget());
    // Reads 1 straight after the tap, before any frame has run, so the value does not count up
    // from zero.
    EXPECT_FLOAT_EQ(anti->timeSinceAnti, 1.0f);

    engine::Time::SetTimeScale(c.timeScale);
    RunSeconds(c.after);
    EXPECT_EQ(Tap(), c.accepted);
    EXPECT_EQ(presses, c.accepted ? 2 : 1);
  }
}

TEST_F(AntiDoubleClickTest, BlockResumesRunningOutWhenTheGameUnpauses) {
  Tap();
  engine::Time::SetTimeScale(0);
  RunSeconds(3);
  EXPECT_FALSE(image->RaycastTarget());
  engine::Time::SetTimeScale(1);
  // Three paused seconds used up none of the block, so it still needs its full second; the extra
  // 0.1 leaves room for frame steps.
  RunSeconds(1.1);
  EXPECT_TRUE(image->RaycastTarget());
  EXPECT_TRUE(Tap());
  EXPECT_EQ(presses, 2);
}

// With no Image beside it the component has nothing to switch off, so two taps in the same frame
// both count and the timer stays at 0.
TEST_F(AntiDoubleClickTest, WithoutAGraphicNothingIsBlocked) {
  GameObject* bare = GameObject::Create("bare");
  auto* b = bare->AddComponent<engine::Button>();
  auto* a = bare->AddComponent<AntiDoubleClick>();
  int n = 0;
  b->OnClick().AddListener([&] { ++n; });
  EXPECT_FALSE(a->MaskableGraphic);
  engine::EventSystem::Click(*bare);
  engine::EventSystem::Click(*bare);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(a->timeSinceAnti, 0);
}

// --- layer masks ------------------------------------------------------------------------

TEST_F(UtilsTest, MaskToStringNamesTheNamedLayersInOrder) {
  engine::Layers::SetName(8, "Character");
  engine::Layers::SetName(12, "Preview");
  using L = LayerMaskExtensions;
  // The bits are written out of order on purpose of the check: names must come out by rising layer
  // number, 8 before 12.
  const L::Mask mask = (1u << 12) | (1u << 8) | (1u << 20);  // layer 20 has no name

  EXPECT_EQ(L::MaskToString(mask), "Character, Preview");
  EXPECT_EQ(L::MaskToString(mask, "|"), "Character|Preview");
  EXPECT_EQ(L::MaskToNames(mask), (std::vector<std::string>{"Character", "Preview"}));
  // Numbers include layer 20, which the name functions leave out, and reach the top bit, 31.
  EXPECT_EQ(L::MaskToNumbers(mask | (1u << 31)), (std::vector<int>{8, 12, 20, 31}));
  EXPECT_EQ(L::MaskToString(0), "");
}

TEST_F(UtilsTest, MaskOperations) {
  engine::Layers::SetName(8, "Character");
  using L = LayerMaskExtensions;
  const L::Mask ui = 1u << 5;  // "UI" in the built-in table
  const L::Mask character = 1u << 8;

  EXPECT_EQ(L::NamesToMask({"UI", "Character", "NoSuchLayer"}), ui | character);
  // The vector type is spelled out to pick the overload: names here, layer numbers two lines
  // below.
  EXPECT_EQ(L::Create(std::vector<std::string>{"UI"}), ui);
  // 32 and -1 lie outside 0 to 31 and add no bit; shifting a 32-bit value by either would be
  // undefined.
  EXPECT_EQ(L::LayerNumbersToMask({5, 8, 31, 32, -1}), ui | character | (1u << 31));
  EXPECT_EQ(L::Create(std::vector<int>{8}), character);
  EXPECT_EQ(L::Inverse(ui), ~ui);
  EXPECT_EQ(L::AddToMask(ui, {"Character"}), ui | character);
  EXPECT_EQ(L::RemoveFromMask(ui | character, {"UI", "NoSuchLayer"}), character);
  EXPECT_TRUE(L::Contains(ui | character, 8));
  EXPECT_FALSE(L::Contains(ui, 8));
  EXPECT_TRUE(L::Contains(1u << 31, 31));
  // All bits are set here, so a false answer can come only from checking the layer's range.
  EXPECT_FALSE(L::Contains(~0u, 32));
  EXPECT_FALSE(L::Contains(~0u, -1));
}

// --- toasts -----------------------------------------------------------------------------

TEST_F(UtilsTest, ToastReachesTheOverlayFromTheUiThreadQueue) {
  engine::LogCapture log;
  // The first toast also sets up the plugin, which the next three checks confirm; the message
  // itself waits for a frame.
  tolvark::Utils::Toast("You need more keys!");
  EXPECT_TRUE(tolvark::Utils::PluginReady);
  EXPECT_NE(tolvark::Utils::plugin, nullptr);
  EXPECT_NE(tolvark::Utils::activity, nullptr);
  EXPECT_FALSE(engine::ToastOverlay::Current()) << "built and shown on the UI side, not in the caller's frame";

  RunFrames(1);
  EXPECT_EQ(engine::ToastOverlay::Current(), "You need more keys!");
  EXPECT_EQ(engine::ToastOverlay::Shown(), (std::vector<std::string>{"You need more keys!"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "toast: You need more keys!"), 1);
  RunSeconds(2.1);
  EXPECT_FALSE(engine::ToastOverlay::Current()) << "the short duration";
}

// A player class that records what the set-up asks of it.
class RecordingPlayer : public tolvark::AndroidPlayerClass {
 public:
  // Keeps the activity handed over and counts the calls, so a test can tell one set-up from a
  // repeated one.
  struct Support : tolvark::AndroidSupport {
    void SetActivity(std::shared_ptr<tolvark::AndroidActivity> a) override {
      ++setActivityCalls;
      given = std::move(a);
    }
    int setActivityCalls = 0;
    std::shared_ptr<tolvark::AndroidActivity> given;
  };

  // A null activity is allowed and plays the part of a device with none running.
  explicit RecordingPlayer(std::shared_ptr<tolvark::AndroidActivity> activity) : activity_(std::move(activity)) {}
  std::shared_ptr<tolvark::AndroidActivity> CurrentActivity() override {
    ++activityReads;
    return activity_;
  }
  std::shared_ptr<tolvark::AndroidSupport> NewSupportObject(const std::string& className) override {
    classNames.push_back(className);
    support = std::make_shared<Support>();
    return support;
  }

  int activityReads = 0;
  std::vector<std::string> classNames;
  // Null until NewSupportObject runs, so tests check it before reading through it.
  std::shared_ptr<Support> support;

 private:
  std::shared_ptr<tolvark::AndroidActivity> activity_;
};

TEST_F(UtilsTest, PluginIsSetUpOnceWithTheCurrentActivity) {
  engine::LogCapture log;
  auto activity = tolvark::Utils::DesktopPlayerClass()->CurrentActivity();
  auto player = std::make_shared<RecordingPlayer>(activity);
  // Must be in place before the first toast: set-up runs once, and a later player would not be
  // asked for anything.
  tolvark::Utils::playerClass = player;

  tolvark::Utils::Toast("one");
  tolvark::Utils::Toast("two");
  tolvark::Utils::InitPlugin();

  EXPECT_EQ(player->activityReads, 1);
  EXPECT_EQ(player->classNames, (std::vector<std::string>{"com.mervak31.utilslibrary.Utils"}));
  ASSERT_NE(player->support, nullptr);
  EXPECT_EQ(player->support->setActivityCalls, 1);
  EXPECT_EQ(player->support->given, activity);
  EXPECT_EQ(tolvark::Utils::activity, activity);

  RunFrames(1);
  // Both toasts were queued before the frame and are shown in call order within it, the later one
  // replacing the first.
  EXPECT_EQ(engine::ToastOverlay::Shown(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(engine::ToastOverlay::Current(), "two");
}

TEST_F(UtilsTest, WithoutAnActivityToastDoesNothing) {
  auto player = std::make_shared<RecordingPlayer>(nullptr);
  tolvark::Utils::playerClass = player;

  tolvark::Utils::Toast("nobody sees this");
  // One frame was enough to show a toast in the tests above, so after two its absence is not a
  // matter of timing.
  RunFrames(2);

  // Ready means that set-up has run, not that a toast can be shown.
  EXPECT_TRUE(tolvark::Utils::PluginReady);
  EXPECT_EQ(tolvark::Utils::activity, nullptr);
  EXPECT_TRUE(engine::ToastOverlay::Shown().empty());
  EXPECT_FALSE(engine::ToastOverlay::Current());
}

TEST_F(UtilsTest, PluginStateStartsOverWithEachEngine) {
  tolvark::Utils::InitPlugin();
  // Given a value other than its starting one, so that the reset is visible.
  tolvark::Utils::RequestShowRate = true;
  ASSERT_TRUE(tolvark::Utils::PluginReady);

  engine_.reset();
  engine::EngineConfig config;
  config.dataDir = dir_->Path();
  engine_ = std::make_unique<engine::Engine>(config);

  EXPECT_FALSE(tolvark::Utils::PluginReady);
  EXPECT_FALSE(tolvark::Utils::RequestShowRate);
  EXPECT_EQ(tolvark::Utils::plugin, nullptr);
  EXPECT_EQ(tolvark::Utils::activity, nullptr);
}

}  // namespace
