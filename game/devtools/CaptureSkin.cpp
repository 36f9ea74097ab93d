/*
 * Runs a capture as one coroutine: Start launches it, it hides all children at once, then shows,
 * waits for, saves and hides them in turn. Save checks the camera, the folder and the picture
 * before it touches the disk, and its first failure ends the whole run, while a badly named child
 * is merely passed over. Pictures come through one replaceable function shared by all instances.
 * Finished turns true on both ways out, so Written is what tells a full run from a stopped one.
 */
#include "game/devtools/CaptureSkin.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderer.h"

KA_REGISTER_COMPONENT(CaptureSkin)

namespace {

std::optional<CaptureSkin::Picture> FromRenderer(const engine::Camera& camera) {
  const engine::Renderer* renderer = engine::Renderer::Current();
  if (renderer == nullptr) return std::nullopt;
  std::optional<engine::CapturedFrame> frame = renderer->ReadTargetTexture(camera.TargetTexture());
  if (!frame) return std::nullopt;
  return CaptureSkin::Picture{frame->width, frame->height, std::move(frame->rgba)};
}

CaptureSkin::PictureSource& Source() {
  // Built on first use and kept for the whole process, so a replaced source stays in force for
  // later captures too.
  static CaptureSkin::PictureSource source = FromRenderer;
  return source;
}

// A folder below the data folder: a scene must not write anywhere else.
bool StaysInside(const std::filesystem::path& relative) {
  // On Windows a path such as "C:shots" is relative yet names a drive, so the root name is tested
  // as well.
  if (relative.is_absolute() || relative.has_root_name()) return false;
  // Any ".." part is refused, even in "a/../b", which would end up inside again.
  return std::none_of(relative.begin(), relative.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

// The name as a log line can show it: control characters spelled out.
std::string Printable(const std::string& name) {
  std::string out;
  for (char c : name) {
    // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
    // control characters; unsigned, 0xC3 is 195 and is kept.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// An empty function brings back the renderer as the source, so Source() always holds something
// callable.
void CaptureSkin::SetPictureSource(PictureSource source) { Source() = source ? std::move(source) : FromRenderer; }

bool CaptureSkin::IsPlainName(std::string_view name) {
  // With ".png" it must still fit a file name of 255 bytes.
  if (name.empty() || name == "." || name == ".." || name.size() > 251) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
  });
}

void CaptureSkin::Start() { StartRoutine(Capture()); }

engine::Routine CaptureSkin::Capture() {
  // Held by reference: a child destroyed during the capture is passed over, not read.
  std::vector<engine::Ref<engine::GameObject>> children;
  const engine::Transform& t = transform();
  for (int i = 0; i < t.ChildCount(); ++i) children.emplace_back(&t.GetChild(i)->gameObject());
  // All are hidden before the first is shown, or the later ones would stand in the first picture.
  for (const auto& child : children) child->SetActive(false);

  for (const auto& ref : children) {
    engine::GameObject* child = ref.Get();
    if (child == nullptr) continue;
    // A copy, because the child may be destroyed during the waits below while Save still needs its
    // name.
    const std::string name = child->Name();
    if (!IsPlainName(name)) {
      engine::Log::Error("CaptureSkin: skipped a child whose name is not a plain file name: \"" + Printable(name) + "\"");
      continue;
    }
    child->SetActive(true);
    co_await engine::EndOfFrame{};
    co_await engine::WaitForSeconds{1};
    if (!Save(name)) {
      finished_ = true;
      co_return;
    }
    ++written_;
    // The reference is asked again, since the pointer taken before the waits may no longer be
    // valid.
    if (engine::GameObject* shown = ref.Get()) shown->SetActive(false);
    co_await engine::EndOfFrame{};
  }
  finished_ = true;
}

bool CaptureSkin::Save(const std::string& name) {
  const engine::Camera* camera = cam.Get();
  if (camera == nullptr || camera->TargetTexture().empty()) {
    engine::Log::Error("CaptureSkin: no camera with a render texture to capture; capture stopped");
    return false;
  }
  if (!StaysInside(savePath)) {
    engine::Log::Error("CaptureSkin: savePath must be a folder inside the data folder: \"" + savePath +
                       "\"; capture stopped");
    return false;
  }
  const std::optional<Picture> picture = Source()(*camera);
  // A negative width becomes 0 before the cast, which would otherwise turn it into a huge size. A
  // picture 4 wide has rows of 16 bytes.
  const size_t row = picture ? static_cast<size_t>(std::max(picture->width, 0)) * 4 : 0;
  // The pixel count must match exactly, because the flip below copies whole rows without further
  // checks.
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->rgba.size() != row * static_cast<size_t>(picture->height)) {
    engine::Log::Error("CaptureSkin: nothing drawn in the render texture '" + camera->TargetTexture() +
                       "'; capture stopped");
    return false;
  }
  const std::filesystem::path folder = engine::Application::PersistentDataPath() / savePath;
  // With an error code the call does not throw; a folder that could not be made shows up as a
  // failed write below.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / (name + ".png");
  // The encoder takes rows as GL reads them, bottom first.
  std::vector<uint8_t> bottomUp(picture->rgba.size());
  // With a height of 3, output row 0 takes source row 2, row 1 stays in the middle and row 2 takes
  // source row 0.
  for (int y = 0; y < picture->height; ++y)
    std::copy_n(picture->rgba.data() + static_cast<size_t>(picture->height - 1 - y) * row, row,
                bottomUp.data() + static_cast<size_t>(y) * row);
  if (!engine::render_math::WritePng(file, picture->width, picture->height, bottomUp)) {
    engine::Log::Error("CaptureSkin: cannot write " + file.string() + "; capture stopped");
    return false;
  }
  return true;
}
