#pragma once
// The camera module's components register themselves for scene files from static
// initialisers, which a static library only links in when something else pulls their
// object files. Calling this once at start-up pulls them all and registers them again
// (harmless: registering a type twice keeps one entry).
namespace engine {
void RegisterCameraComponents();
}
