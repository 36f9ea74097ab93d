#pragma once
// Whether the loaded scenes may hold something that was not there at the last look:
// an object or component made since, or another set of loaded scenes. What the passes
// keep from frame to frame (the draw list, the UI's canvases) walks the scenes again
// only then; switching things on and off, moving and recolouring them need no walk.
#include <cstdint>
#include <vector>

namespace engine {

class SceneWatch {
 public:
  // True at the first call and whenever the scenes may have changed since the last
  // call that returned true; it then takes the scenes as they are now.
  bool Changed();

 private:
  bool looked_ = false;
  uint64_t created_ = 0;
  std::vector<int> handles_;
};

}  // namespace engine
