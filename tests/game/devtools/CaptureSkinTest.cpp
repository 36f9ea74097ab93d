/*
 * Runs CaptureSkin over a wardrobe of children and checks the PNG files, log entries and active
 * flags it leaves behind. SetUp installs a picture source that notes the shown mark in order_ and
 * stores the mark and the active count as bytes; Read gets both back from the written file. A test
 * adds children, attaches the component with Capture and steps frames with RunCapture until it
 * reports that it has finished. The source is installed through a static call and refers to the
 * fixture, so TearDown takes it out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/data/ImageData.h"
#include "game/devtools/CaptureSkin.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Headless runs have no renderer, so the camera's picture is made up: a 2 x 1 image
// whose first pixel is the shown child's mark (its x position) and whose second counts
// the children that were active when the picture was taken.
class CaptureSkinTest : public engine::test::RuntimeTest {
 protected:
  // One test calls this again halfway to get a new runtime. It replaces camera_ and wardrobe_, but
  // leaves pictures_ and order_ as they were, so that caller resets those two itself.
  void SetUp() override {
    RuntimeTest::SetUp();
    E().Scenes().RegisterScene("Studio", [](engine::Scene&) {});
    E().Scenes().LoadScene("Studio");
    RunFrames(1);
    camera_ = engine::GameObject::Create("CaptureCamera")->AddComponent<engine::Camera>();
    camera_->SetTargetTexture("Preview");
    // The lambda reads wardrobe_ and pictures_ when a picture is taken, not here. That is why
    // wardrobe_ may be created further down and a test may change pictures_ later.
    CaptureSkin::SetPictureSource([this](const engine::Camera&) -> std::optional<CaptureSkin::Picture> {
      // An empty result plays the part of a camera that drew nothing. It returns before order_ is
      // touched, so failed pictures leave no mark there.
      if (!pictures_) return std::nullopt;
      int shown = 0, mark = 0;
      const engine::Transform& t = wardrobe_->transform();
      for (int i = 0; i < t.ChildCount(); ++i)
        if (t.GetChild(i)->gameObject().ActiveSelf()) {
          ++shown;
          // With several children active the last one's mark stays, but the count in the second
          // pixel then differs from 1 and gives it away.
          mark = static_cast<int>(t.GetChild(i)->LocalPosition().x);
        }
      order_.push_back(mark);
      // Four bytes per pixel, with the numbers in the red channel. Mark 2 shown alone gives 2, 0,
      // 0, 255, 1, 0, 0, 255. A mark has to fit in 0 to 255 to survive the cast.
      return CaptureSkin::Picture{2, 1, {static_cast<uint8_t>(mark), 0, 0, 255, static_cast<uint8_t>(shown), 0, 0, 255}};
    });
    wardrobe_ = engine::GameObject::Create("Wardrobe");
  }
  void TearDown() override {
    // The source holds a pointer to this fixture, so it is removed before the runtime is torn down
    // and the fixture goes.
    CaptureSkin::SetPictureSource(nullptr);
    RuntimeTest::TearDown();
  }

  // A child to capture; `mark` tells its picture apart.
  void AddChild(const std::string& name, int mark) {
    engine::GameObject* child = engine::GameObject::Create(name, &wardrobe_->transform());
    child->transform().SetLocalPosition({static_cast<float>(mark), 0, 0});
  }
  CaptureSkin* Capture(const std::string& savePath = "Shots") {
    // The path and camera are filled in after the component is added but before a frame runs, so
    // callers must not expect them during its creation.
    auto* capture = wardrobe_->AddComponent<CaptureSkin>();
    capture->savePath = savePath;
    capture->cam = camera_;
    return capture;
  }
  // Runs until the capture has finished, a little over a second per child.
  void RunCapture(const CaptureSkin& capture) {
    // At most 1200 frames, so a capture that never ends fails the assertion below instead of
    // hanging the run.
    for (int frame = 0; frame < 60 * 20 && !capture.Finished(); ++frame) RunFrames(1);
    ASSERT_TRUE(capture.Finished());
  }
  // The mark and the number of children shown in a written picture.
  std::pair<int, int> Read(const fs::path& file) {
    auto image = engine::ImageData::LoadPng(file);
    // A missing, unreadable or wrongly sized file gives -1 for both, which no byte can equal, so a
    // comparison with real marks fails cleanly.
    if (!image || image->width != 2 || image->height != 1) return {-1, -1};
    return {image->rgba[0], image->rgba[4]};
  }
  std::vector<std::string> PngsUnder(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".png") found.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order; sorting makes the result comparable with a literal
    // list.
    std::sort(found.begin(), found.end());
    return found;
  }

  engine::Camera* camera_ = nullptr;
  engine::GameObject* wardrobe_ = nullptr;
  bool pictures_ = true;
  std::vector<int> order_;
};

TEST_F(CaptureSkinTest, EveryChildIsShotAloneInTurn) {
  AddChild("outfit-boxer", 1);
  AddChild("outfit-ninja", 2);
  AddChild("level 3", 3);
  CaptureSkin* capture = Capture("Previews/Outfits");
  RunFrames(1);
  EXPECT_TRUE(wardrobe_->transform().GetChild(0)->gameObject().ActiveSelf());
  EXPECT_FALSE(wardrobe_->transform().GetChild(1)->gameObject().ActiveSelf()) << "the others wait their turn";
  EXPECT_FALSE(wardrobe_->transform().GetChild(2)->gameObject().ActiveSelf());
  RunCapture(*capture);

  EXPECT_EQ(capture->Written(), 3);
  EXPECT_EQ(order_, (std::vector<int>{1, 2, 3}));
  // The save path has two levels, neither created by the test, so the capture has to make both.
  const fs::path folder = DataDir() / "Previews" / "Outfits";
  EXPECT_EQ(Read(folder / "outfit-boxer.png"), std::make_pair(1, 1));
  EXPECT_EQ(Read(folder / "outfit-ninja.png"), std::make_pair(2, 1));
  EXPECT_EQ(Read(folder / "level 3.png"), std::make_pair(3, 1));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(wardrobe_->transform().GetChild(i)->gameObject().ActiveSelf()) << i;
}

TEST_F(CaptureSkinTest, ChildrenWithOneNameShareOneFileAndTheLastWins) {
  AddChild("twin", 1);
  AddChild("twin", 2);
  fs::create_directories(DataDir() / "Shots");
  // This text is no PNG. If the capture left the old file alone, Read would return -1, -1 instead
  // of mark 2.
  std::ofstream(DataDir() / "Shots" / "twin.png") << "an older picture";
  CaptureSkin* capture = Capture();
  RunCapture(*capture);
  // Written counts pictures saved, not files on disk: two saves here, one file.
  EXPECT_EQ(capture->Written(), 2);
  EXPECT_EQ(PngsUnder(DataDir() / "Shots"), std::vector<std::string>{"twin.png"});
  EXPECT_EQ(Read(DataDir() / "Shots" / "twin.png"), std::make_pair(2, 1));
}

TEST_F(CaptureSkinTest, ANameThatIsNotAPlainFileNameIsRefusedAndTheRestGoOn) {
  // Covers the empty name, the two dot entries, both kinds of slash, control characters including
  // 0x7f, and length: 252 characters plus ".png" make 256, one more than the 255 that common file
  // systems allow.
  const std::string refused[] = {"", ".", "..", "a/b", "../up", "..\\up", "/etc/x", "tab\there", "line\nbreak", "del\x7f",
                                 std::string(252, 'x')};
  AddChild("first", 1);
  for (const std::string& name : refused) AddChild(name, 9);
  AddChild("last", 2);
  engine::LogCapture log;
  CaptureSkin* capture = Capture();
  RunCapture(*capture);
  EXPECT_EQ(capture->Written(), 2);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), static_cast<int>(std::size(refused)));
  EXPECT_EQ(log.CountContaining("not a plain file name"), static_cast<int>(std::size(refused)));
  for (const auto& entry : log.Entries()) EXPECT_EQ(entry.text.find('\n'), std::string::npos) << "one line each";
  // The line break inside the name is logged as the visible text \x0a, which keeps the entry on
  // one line.
  EXPECT_EQ(log.CountContaining("line\\x0abreak"), 1);
  EXPECT_EQ(order_, (std::vector<int>{1, 2})) << "a refused child is never shown";
  EXPECT_EQ(PngsUnder(DataDir()), (std::vector<std::string>{"Shots/first.png", "Shots/last.png"}));

  for (const std::string& name : refused) EXPECT_FALSE(CaptureSkin::IsPlainName(name)) << name;
  // Near misses of the refused names. Dots are fine unless they are the whole name, bytes above
  // 0x7f pass, and 251 characters plus ".png" come to exactly 255.
  const std::string plain[] = {"outfit-ninja", "level 1", "Crate.v2", "ünïcode", "..hidden", "a..b", std::string(251, 'x')};
  for (const std::string& name : plain)
    EXPECT_TRUE(CaptureSkin::IsPlainName(name)) << name;
}

TEST_F(CaptureSkinTest, AFailureStopsTheCaptureWithAnErrorAndNoCrash) {
  struct Case {
    const char* what;
    const char* savePath;
    bool targetTexture;
    bool pictures;
    bool folderIsAFile;
    const char* error;
  };
  // Each row breaks one condition and leaves the others in order, so the expected message can be
  // tied to that condition.
  const Case cases[] = {
      {"no render texture", "Shots", false, true, false, "no camera with a render texture"},
      {"nothing drawn", "Shots", true, false, false, "nothing drawn in the render texture"},
      {"folder cannot be made", "Shots", true, true, true, "cannot write"},
      {"folder outside the data folder", "../Elsewhere", true, true, false, "inside the data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a fresh runtime on the same data folder
    order_.clear();
    AddChild("one", 1);
    AddChild("two", 2);
    // Must follow SetUp, which gives the new camera the "Preview" texture; an empty name takes it
    // away again.
    camera_->SetTargetTexture(c.targetTexture ? "Preview" : "");
    pictures_ = c.pictures;
    // A plain file takes the folder's name, so the folder cannot be created.
    if (c.folderIsAFile) std::ofstream(DataDir() / c.savePath) << "a file where the folder should be";
    engine::LogCapture log;
    CaptureSkin* capture = Capture(c.savePath);
    RunCapture(*capture);
    EXPECT_EQ(capture->Written(), 0);
    // The second child would meet the same obstacle, so exactly one error shows that the capture
    // stopped at the first.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining(c.error), 1);
    EXPECT_TRUE(PngsUnder(DataDir()).empty());
    EXPECT_FALSE(fs::exists(DataDir().parent_path() / "Elsewhere"));
    EXPECT_FALSE(wardrobe_->transform().GetChild(1)->gameObject().ActiveSelf()) << "the capture went no further";
    // The next row uses the same data folder, where this file would block its captures too.
    if (c.folderIsAFile) fs::remove(DataDir() / c.savePath);
  }
}

}  // namespace
