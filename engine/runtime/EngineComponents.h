#pragma once
// Makes the engine's own components known to scene and template files by name, with
// their fields (properties set through their setters).
namespace engine {
void RegisterEngineComponents();
}
