#include "engine/runtime/Runtime.h"

#include "engine/data/Prefs.h"

namespace engine {

Runtime::Runtime(RuntimeConfig config) {
  engine_ = std::make_unique<Engine>(config.engine);
  prefs_ = &engine_->AddModule(std::make_unique<PrefsStore>(config.engine.dataDir));
  PrefsStore::SetCurrent(prefs_);
}

Runtime::~Runtime() {
  engine_.reset();
  PrefsStore::SetCurrent(nullptr);
}

}  // namespace engine
