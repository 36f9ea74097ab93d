/*
 * Takes down what a match depends on and later runs it again, checking that it comes out the same.
 * Recorder snapshots the clock, random state and stored values in EndFrame on the frame the match
 * scene is asked for, watches from the moment that scene has loaded, and saves when the result
 * scene loads, the match line comes or the run quits. Player passes the same points in the same
 * order: it waits for the home scene, asks for the match, restores the snapshot, feeds the input
 * back and compares. Both count frames and fixed steps from these shared points, so their numbers
 * can be compared directly.
 */
#include "game/replay/Replay.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/input/InputAction.h"
#include "engine/physics/Physics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/match/CharacterBase.h"
#include "game/match/CustomCharacter.h"
#include "game/match/Gameplay.h"

namespace replay {
namespace {

// The recorder whose callbacks act. A new one takes the slot and its destructor hands it back to
// the one before, so nested recorders have to go in the reverse order of their creation.
Recorder* g_recorder = nullptr;
Player* g_player = nullptr;

// True once per request for the match scene: on the frame the screens asked for it.
// The screens take one request a frame and keep the last one taken, so a new one is
// told apart from the last by what it asked and the frame it was asked in.
struct SceneRequests {
  SceneMaster::SceneAction seen;
  bool MatchAskedNow() {
    SceneMaster* sm = SceneMaster::InstanceIfAlive();
    if (sm == nullptr) return false;
    const SceneMaster::SceneAction& a = sm->cachedAction;
    // A match restarted from a match gives the same type and sceneID again; only the frame tells
    // the two apart, such as Gameplay asked in frame 400 and once more in frame 900.
    const bool fresh = a.type != seen.type || a.sceneID != seen.sceneID || a.frame != seen.frame;
    // Updated before the answer is worked out, so a second call in the same frame returns false.
    // Two readers would take requests away from each other.
    seen = a;
    return fresh && a.sceneID == SceneID::Gameplay && a.type != SceneMaster::SceneActionType::Close;
  }
};
SceneRequests g_requests;  // one reader per process: the recorder or the player

// Which of the player's actions `a` is: 1 the stick, 2 the attack, 0 neither.
int PlayerActionKind(const Gameplay* match, const engine::InputAction& a) {
  const CharacterBase* p = match != nullptr ? match->Player() : nullptr;
  if (p == nullptr) return 0;
  // Compared by address, not by name or value: it has to be the very action object the player's
  // fighter holds.
  if (&a == p->attackInputAction) return 2;
  const CustomCharacter* body = p->character.Get();
  if (body != nullptr && &a == body->MovementInputAction()) return 1;
  return 0;
}

std::string Hex(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  // Filled from the last digit backwards, so the text keeps all 16 places: 0x1f puts 'f' at 15 and
  // '1' at 14 and leaves fourteen zeros in front.
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

engine::Scene* SceneOf(SceneID id) { return engine::Scenes().GetSceneByName(SceneName(id)); }

// Recorder and Player both call this when the match scene has loaded, before the first counted
// step. A match recorded as the fifth of its run can then start from the same physics state as its
// replay, which is the first of its own.
void ResetWorldForMatch() {
  if (engine::Physics* physics = engine::Physics::Current()) physics->ResetWorld();
}

// The frame clock of a window, read as the engine reads it, with every frame noted.
bool RealFrame(double& seconds, double& realtime) {
  engine::Engine::Current()->ReadRealClock(seconds, realtime);
  return true;
}

}  // namespace

// --- files ---

std::string BuildId(const std::string& version) {
  // Kept for the life of the process, so the executable is hashed once; later calls return the
  // first id whatever version they pass.
  static std::string id;
  if (!id.empty()) return id;
  uint64_t h = Hash(nullptr, 0);
  std::ifstream exe("/proc/self/exe", std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (exe) {
    // The last read comes up short and ends the loop, but gcount still gives its bytes, so the
    // tail is hashed too. Feeding h back in makes the result one hash over the whole file, not one
    // per block.
    exe.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    h = Hash(buffer.data(), static_cast<size_t>(exe.gcount()), h);
  }
  id = version + "/" + Hex(h);
  return id;
}

std::filesystem::path LastMatchPath(const std::filesystem::path& dataDir) { return dataDir / "last-match.rec"; }

bool SaveFile(const std::filesystem::path& path, const Recording& recording, std::string* why) {
  const std::string bytes = Write(recording);
  std::filesystem::path temp = path;
  // The temporary file lies beside the target, so the rename stays within one file system, and the
  // old recording remains whole until the new one is complete.
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check because buffered bytes may only reach the disk here; a full disk can
    // show up as late as this.
    out.close();
    if (!out) {
      if (why != nullptr) *why = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (why != nullptr) *why = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
    // Comes after the message is built, since remove writes its own result into ec.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

ReadResult LoadFile(const std::filesystem::path& path, std::string_view expectedBuild) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ReadResult r;
    r.error = ReadError::NotARecording;
    r.message = "cannot open " + path.string();
    return r;
  }
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Read(bytes, expectedBuild);
}

// Chains the bodies in the order of the world's object array, so the same poses in another order
// give another hash. With no physics running it returns the hash of nothing.
uint64_t WorldPoseHash() {
  engine::Physics* physics = engine::Physics::Current();
  uint64_t h = Hash(nullptr, 0);
  if (physics == nullptr) return h;
  btDiscreteDynamicsWorld& w = physics->NativeWorld();
  for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
    const btRigidBody* body = btRigidBody::upcast(w.getCollisionObjectArray()[i]);
    if (body == nullptr) continue;
    const btTransform& t = body->getWorldTransform();
    const btQuaternion q = t.getRotation();
    const btVector3& v = body->getLinearVelocity();
    // Copied into a plain array so that just these ten numbers are hashed and not the unused
    // fourth component of Bullet's vectors. The raw bits count: a difference in the last bit of
    // one coordinate changes the result.
    const btScalar pose[10] = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), q.x(), q.y(), q.z(), q.w(),
                               v.x(), v.y(), v.z()};
    h = Hash(pose, sizeof pose, h);
  }
  return h;
}

// --- recorder ---

Recorder::Recorder(std::string buildId, uint64_t seed) : buildId_(std::move(buildId)), seed_(seed) {
  previous_ = g_recorder;
  g_recorder = this;
  g_requests = {};
  engine::Engine* e = engine::Engine::Current();
  if (e == nullptr) return;
  e->Scenes().AddSceneLoaded([this](engine::Scene& scene, engine::LoadSceneMode) {
    // The destructor does not take this handler off the engine's list, so each call first checks
    // that this recorder is still the current one.
    if (g_recorder != this) return;
    if (scene.Name() == SceneName(SceneID::Gameplay) && active_ && !watching_) {
      ResetWorldForMatch();
      match_ = Gameplay::Instance();
      watching_ = true;
      if (Gameplay* m = match_.Get()) {
        active_->arena = m->levelName;
        for (auto& ref : m->characters)
          if (CharacterBase* c = ref.Get()) {
            const std::string name = c->gameObject().Name();
            // The player goes to the front wherever it stands among the characters: A, player, B
            // is stored as player, A, B.
            if (c->isPlayer) active_->outfits.insert(active_->outfits.begin(), name);
            else active_->outfits.push_back(name);
          }
      }
    } else if (scene.Name() == SceneName(SceneID::Result) && active_ && watching_) {
      Finish();
    }
  });
  engine::InputAction::SetValueHook([this](const engine::InputAction& a, engine::InputValue& v) {
    if (g_recorder != this || !active_ || !watching_) return;
    const int kind = PlayerActionKind(match_.Get(), a);
    if (kind == 0) return;
    // Starts from the last sample so that the action not being read now keeps its value. Without a
    // sample yet, the default one stands for the player at rest.
    InputSample s = active_->input.empty() ? InputSample{} : active_->input.back();
    if (kind == 1) {
      s.moveX = v.vector.x, s.moveY = v.vector.y, s.move2D = v.is2D;
    } else {
      s.attack = v.vector.x, s.attack2D = v.is2D;
    }
    s.frame = engine::Time::FrameCount();
    InputSample before = active_->input.empty() ? InputSample{} : active_->input.back();
    // Given the same frame so that the comparison looks at the values alone; otherwise a held
    // stick would add a sample on each new frame.
    before.frame = s.frame;
    if (s == before) return;
    // Stick and attack are read one after the other and share one sample per frame. If the stick
    // goes to (1, 0) in frame 120, a sample is added; if the attack then reads 1 in that frame,
    // the same sample becomes (1, 0) with attack 1. This also keeps the frames strictly rising,
    // which the replay's search needs.
    if (!active_->input.empty() && active_->input.back().frame == s.frame) active_->input.back() = s;
    else active_->input.push_back(s);
  });
  // With a fixed clock the frame lengths follow from the clock itself, so there is nothing to
  // note. Otherwise the first length stored is that of the first frame after Begin.
  if (!e->FixedClock())
    e->SetFrameTimeSource([this](double& seconds, double& realtime) {
      RealFrame(seconds, realtime);
      if (g_recorder == this && active_) active_->frameTimes.push_back({seconds, realtime});
      return true;
    });
}

Recorder::~Recorder() {
  // A recorder that has been replaced leaves the slot and the hooks alone, since they belong to
  // the one that took over.
  if (g_recorder == this) {
    g_recorder = previous_;
    engine::InputAction::SetValueHook(nullptr);
    if (engine::Engine* e = engine::Engine::Current()) e->SetFrameTimeSource(nullptr);
  }
}

Recorder* Recorder::Current() { return g_recorder; }

// Has to run at the end of the requesting frame, the same point at which Player::Restore puts
// these values back. The clock is filled by position, so the order of its fields here, in
// ClockStart and in Restore must agree.
void Recorder::Begin() {
  engine::Engine* e = engine::Engine::Current();
  replay::Recording r;
  r.buildId = buildId_;
  r.seed = seed_;
  // Counted by fights: a match scene left before its fight (for the home screen) is none.
  r.matchNumber = fights_ + 1;
  const engine::Engine::ClockState c = e->SaveClock();
  r.clock = {c.time, c.unscaledTime, c.fixedTime, c.realtime, c.accumulator, c.deltaTime, c.unscaledDeltaTime, c.timeScale, c.frameCount};
  const engine::Random::State rs = engine::Random::GetState();
  std::copy(std::begin(rs.s), std::end(rs.s), std::begin(r.random));
  r.unixSeconds = engine::Clock::UnixSeconds();
  r.realClock = !e->FixedClock();
  if (const engine::PrefsStore* store = engine::PrefsStore::Current())
    for (const auto& [key, value] : store->Rows()) r.stored.emplace(key, value);
  // Replaces a recording still under way, which drops a match that was left early; last_ is not
  // touched.
  active_ = std::move(r);
  watching_ = false;
  step_ = 0;
  match_ = nullptr;
}

void Recorder::EndFrame() {
  // Asked before anything else and on each frame, so that no request goes by unseen, even when
  // nothing is being recorded.
  if (g_requests.MatchAskedNow()) {
    // A match left before its end (home, or a quit) is no match to keep.
    Begin();
    return;
  }
  if (!active_ || !watching_) return;
  const Gameplay* m = match_.Get();
  if (m == nullptr) {
    active_.reset();  // the match scene went away before the result
    return;
  }
  const int64_t frame = engine::Time::FrameCount();
  // Set on the first frame end at which the fight is seen running and left alone after that, so
  // fights_ rises once per recording.
  if (active_->playFrame < 0 && m->IsPlaying()) {
    active_->playFrame = frame;
    ++fights_;
  }
  if (active_->endFrame < 0 && m->CurrentState() == Gameplay::State::End) active_->endFrame = frame;
}

void Recorder::FixedStep(float) {
  if (!active_ || !watching_) return;
  // Counted up before the test, so the first step is 1 and hashes fall on steps 50, 100 and so on.
  // A match of 149 steps has two.
  if (++step_ % kStepsPerHash == 0) active_->poses.push_back({step_, WorldPoseHash()});
}

void Recorder::Finish() {
  if (!active_) return;
  last_ = std::move(active_);
  // Moving from an optional leaves it engaged with an emptied value, so without the reset
  // InMatch() would still say yes.
  active_.reset();
  watching_ = false;
  Store();
}

// After a normal end the result scene has already called Finish, and the line is added to last_
// and the file written a second time. With no match finished yet, the line is dropped.
void Recorder::NoteLine(const std::string& line) {
  // A timeout's line comes while the match is still on: that is its end.
  if (active_ && watching_) Finish();
  if (!last_) return;
  last_->line = line;
  Store();
}

void Recorder::ApplicationQuit() {
  // A match cut off by the quit is kept as far as it got, with endFrame at -1 unless its end was
  // already seen.
  if (active_ && watching_) Finish();
}

void Recorder::Store() {
  if (!last_) return;
  std::string why;
  if (keepLastMatch && !engine::Application::PersistentDataPath().empty() &&
      !SaveFile(LastMatchPath(engine::Application::PersistentDataPath()), *last_, &why))
    engine::Log::Warning("the last match was not kept: " + why);
  if (!recordTo.empty() && !SaveFile(recordTo, *last_, &why)) engine::Log::Error("no recording written: " + why);
}

// --- player ---

Player::Player(replay::Recording recording) : recording_(std::move(recording)) {
  previous_ = g_player;
  g_player = this;
  g_requests = {};
  // The run reads the recorded values from the start, and leaves no trace of its own.
  if (engine::PrefsStore* store = engine::PrefsStore::Current()) {
    store->BeginSandbox();
    store->ReplaceAll({recording_.stored.begin(), recording_.stored.end()});
  }
  engine::Engine* e = engine::Engine::Current();
  if (e == nullptr) return;
  e->Scenes().AddSceneLoaded([this](engine::Scene& scene, engine::LoadSceneMode) {
    if (g_player != this || !started_) return;
    if (scene.Name() == SceneName(SceneID::Gameplay) && !watching_ && match_.Get() == nullptr) {
      ResetWorldForMatch();
      match_ = Gameplay::Instance();
      watching_ = true;
    } else if (scene.Name() == SceneName(SceneID::Result) && watching_) {
      watching_ = false;
      // Hashes left over mean the replay ended early. With twelve recorded up to step 600 and an
      // end at step 580, nextPose_ is 11 and the message names step 600.
      if (!Diverged() && nextPose_ < recording_.poses.size())
        Diverge("the match ended after step " + std::to_string(step_) + ", the recorded one ran past step " +
                std::to_string(recording_.poses[nextPose_].step));
    }
  });
  engine::InputAction::SetValueHook([this](const engine::InputAction& a, engine::InputValue& v) {
    if (g_player != this || !watching_) return;
    const int kind = PlayerActionKind(match_.Get(), a);
    if (kind == 0) return;
    // The last sample at or before this frame; none yet: at rest.
    const int64_t frame = engine::Time::FrameCount();
    // Finds the first sample after this frame and steps back one. With samples at frames 10 and
    // 25, frame 24 gets the one from 10, frame 25 its own, and frame 9 the default.
    auto it = std::upper_bound(recording_.input.begin(), recording_.input.end(), frame,
                               [](int64_t f, const InputSample& s) { return f < s.frame; });
    const InputSample s = it == recording_.input.begin() ? InputSample{} : *std::prev(it);
    if (kind == 1) v = engine::InputValue{{s.moveX, s.moveY}, s.move2D};
    else v = engine::InputValue{{s.attack, 0}, s.attack2D};
  });
}

Player::~Player() {
  if (g_player == this) {
    g_player = previous_;
    engine::InputAction::SetValueHook(nullptr);
    if (engine::Engine* e = engine::Engine::Current()) e->SetFrameTimeSource(nullptr);
  }
}

Player* Player::Current() { return g_player; }

// The first difference is the one reported; what follows from it is ignored. A non-empty
// divergence_ is itself the flag, so the text passed in must not be empty.
void Player::Diverge(std::string what) {
  if (Diverged()) return;
  divergence_ = std::move(what);
  engine::Log::Error("replay: " + divergence_);
  engine::Application::Quit();
}

void Player::BeginFrame() {}

void Player::EndFrame() {
  if (!asked_) {
    // The screens are up and still: ask for the match, as the home screen's start does.
    SceneMaster* sm = SceneOf(SceneID::Home) != nullptr ? SceneMaster::Instance() : nullptr;
    const bool home = sm != nullptr && sm->sceneActions.empty();
    homeFrames_ = home ? homeFrames_ + 1 : 0;
    // Ten frames in a row with the home scene loaded and no scene action waiting; one busy frame
    // starts the count again. The count is above zero only when home held this frame, so sm is not
    // null here.
    if (homeFrames_ >= 10) {
      sm->ReloadScene(SceneID::Gameplay);
      asked_ = true;
    }
    return;
  }
  if (!started_) {
    // Puts the snapshot back at the end of the requesting frame, where Begin took it. The checks
    // below start with the next frame.
    if (g_requests.MatchAskedNow()) Restore();
    return;
  }
  if (!watching_ || Diverged()) return;
  const int64_t frame = engine::Time::FrameCount();
  // Given one frame early so that the tap is there to be read during playFrame: for 300 it is made
  // at the end of 299. A playFrame of -1 matches no frame.
  if (frame + 1 == recording_.playFrame) TapToFight();
  const Gameplay* m = match_.Get();
  if (m == nullptr) return Diverge("the match scene went away before its end");
  if (frame == recording_.playFrame && !m->IsPlaying())
    Diverge("the fight did not start on frame " + std::to_string(frame) + " as it did in the recording");
  // Compares the end once, on the first frame it is seen. An end that is overdue is caught by the
  // check further down.
  if (m->CurrentState() == Gameplay::State::End && !endSeen_) {
    endSeen_ = true;
    if (frame != recording_.endFrame)
      Diverge("the match ended on frame " + std::to_string(frame) + ", the recorded one " +
              (recording_.endFrame < 0 ? std::string("did not end") : "on frame " + std::to_string(recording_.endFrame)));
  }
  if (!endSeen_ && recording_.endFrame >= 0 && frame > recording_.endFrame)
    Diverge("the recorded match ended on frame " + std::to_string(recording_.endFrame) + ", the replayed one goes on");
}

// The stored values must be back before the profile and the catalogues are read again, since they
// take their contents from them.
void Player::Restore() {
  started_ = true;
  engine::Engine* e = engine::Engine::Current();
  const ClockStart& c = recording_.clock;
  e->RestoreClock({c.time, c.unscaledTime, c.fixedTime, c.realtime, c.accumulator, c.deltaTime, c.unscaledDeltaTime, c.timeScale, c.frameCount});
  engine::Random::State rs;
  std::copy(std::begin(recording_.random), std::end(recording_.random), std::begin(rs.s));
  engine::Random::SetState(rs);
  engine::Clock::Pin(recording_.unixSeconds);
  if (engine::PrefsStore* store = engine::PrefsStore::Current())
    store->ReplaceAll({recording_.stored.begin(), recording_.stored.end()});
  // What the profile and the catalogues read at start-up is read again from those values.
  if (Profile* profile = Profile::InstanceIfAlive()) {
    UserData data;
    // If the recorded text does not parse, the profile keeps the data it had.
    if (engine::Json::FromJson(engine::Prefs::GetString(Profile::SAVE_NAME), data)) profile->data = data;
    profile->needSave = false;
  }
  if (ArenaItem* arenas = ArenaItem::InstanceIfAlive()) {
    arenas->Initialized = false;
    arenas->Init();
  }
  if (OutfitItem* outfits = OutfitItem::InstanceIfAlive()) {
    outfits->Initialized = false;
    outfits->Init();
  }
  if (recording_.realClock)
    e->SetFrameTimeSource([this](double& seconds, double& realtime) {
      // Hands out the recorded lengths in order, one per call, so entry 0 belongs to the first
      // frame after Restore. Once they run out it returns false and leaves both values as they
      // were.
      if (g_player != this || nextFrameTime_ >= recording_.frameTimes.size()) return false;
      seconds = recording_.frameTimes[nextFrameTime_].seconds;
      realtime = recording_.frameTimes[nextFrameTime_].realtime;
      ++nextFrameTime_;
      return true;
    });
}

// The recorded tap on "tap to fight", given where the panel lies now, for the frame after.
void Player::TapToFight() {
  engine::Scene* scene = SceneOf(SceneID::Gameplay);
  engine::GameObject* panel = scene != nullptr ? scene->FindByPath("MatchUI/StartPanel") : nullptr;
  const engine::RectTransform* rt = panel != nullptr ? panel->GetComponent<engine::RectTransform>() : nullptr;
  engine::Input* input = engine::Input::Current();
  if (rt == nullptr || input == nullptr) return Diverge("there is no \"tap to fight\" to tap on frame " + std::to_string(recording_.playFrame));
  // Aimed at the panel's present centre, so the replay may run at another window size than the
  // recording.
  input->Tap(engine::UiLayout::ScreenRect(*rt).Center());
}

void Player::FixedStep(float) {
  if (!watching_ || Diverged()) return;
  // Counts as Recorder::FixedStep does, from the loading of the match scene, so equal step numbers
  // mean equal moments.
  if (++step_ % kStepsPerHash != 0) return;
  const uint64_t now = WorldPoseHash();
  const double seconds = step_ * static_cast<double>(engine::Engine::kFixedDeltaTime);
  char at[64];
  std::snprintf(at, sizeof at, "%.2f", seconds);
  if (nextPose_ >= recording_.poses.size())
    return Diverge("step " + std::to_string(step_) + " (" + at + " s into the match): the recording has ended there");
  const PoseHash& expected = recording_.poses[nextPose_];
  if (expected.step != step_)
    return Diverge("step " + std::to_string(step_) + " (" + at + " s into the match): the recording has no pose hash for it");
  // Advanced before the comparison, so the last matching hash is two back: on a mismatch at step
  // 150 nextPose_ is 3 and entry 1 gives step 100. At the first hash there is none to name.
  ++nextPose_;
  if (expected.hash != now)
    Diverge("the world differs from the recording at step " + std::to_string(step_) + " (" + at +
            " s into the match): pose hash " + Hex(now) + ", recorded " + Hex(expected.hash) +
            (nextPose_ > 1 ? "; it was the same at step " + std::to_string(recording_.poses[nextPose_ - 2].step) : std::string()));
}

void Player::NoteLine(const std::string& line) {
  // A recording without a line has nothing to compare with, so it accepts whatever line the replay
  // prints.
  if (!recording_.line.empty() && line != recording_.line)
    Diverge("the match line differs: \"" + line + "\", recorded \"" + recording_.line + "\"");
}

}  // namespace replay
