#pragma once
// Takes a picture of every child of its object, one after the other: each is shown
// alone for a second, then what the capture camera drew into its render texture is
// saved as <data folder>/<savePath>/<child's name>.png. The outfit and arena previews
// are made this way (tools/gen_previews).
//
// A child whose name is not a plain file name is skipped with an error. A camera
// without a render texture, a picture that cannot be read or a file that cannot be
// written ends the capture, with an error saying which.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class CaptureSkin : public engine::Component {
  KA_COMPONENT(CaptureSkin)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("savePath", &CaptureSkin::savePath);
    f("cam", &CaptureSkin::cam);
  }

  std::string savePath;
  engine::Ref<engine::Camera> cam;

  // 8-bit RGBA, top row first.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
  };
  // Where pictures come from: the running renderer's copy of the camera's render
  // texture, unless replaced (tests have no renderer). Nothing when there is none.
  using PictureSource = std::function<std::optional<Picture>(const engine::Camera&)>;
  static void SetPictureSource(PictureSource source);

  // A name that can be a file name as it is: not empty, not "." or "..", no path
  // separators, no control characters, and short enough for ".png" to follow.
  static bool IsPlainName(std::string_view name);

  // Pictures written so far by this capture, and whether it has finished (all done, or
  // stopped by a failure).
  int Written() const { return written_; }
  bool Finished() const { return finished_; }

  void Start() override;

 private:
  engine::Routine Capture();
  // False (and an error) when the picture cannot be had or written.
  bool Save(const std::string& name);
  int written_ = 0;
  bool finished_ = false;
};
