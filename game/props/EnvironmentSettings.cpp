/*
 * Applies an arena's look by overwriting settings that live elsewhere: Start pushes the fog into
 * the current renderer and the template camera's values onto the main camera. The light is not
 * part of Start; ApplyLightSettings has to be called with the light to change. Camera and light
 * templates are both looked up among the children by FindTemplate at the moment they are applied.
 */
#include "game/props/EnvironmentSettings.h"

#include <iterator>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

namespace {

// The order matters as well as the names: a scene may give the mode as an index into this table,
// so 1 means Exponential.
constexpr std::pair<const char*, engine::FogMode> kFogModes[] = {
    {"Linear", engine::FogMode::Linear},
    {"Exponential", engine::FogMode::Exponential},
    {"ExponentialSquared", engine::FogMode::ExponentialSquared},
};

// The first T on a child or deeper, switched off or not: templates are kept inactive
// so that they draw and light nothing themselves. The object itself is not a template.
template <class T>
T* FindTemplate(const engine::GameObject& owner) {
  // Starts at the children, because a search from the owner would also find a component on the
  // owner itself. The first child whose subtree holds a T wins.
  const engine::Transform& t = owner.transform();
  for (int i = 0; i < t.ChildCount(); ++i)
    if (T* found = t.GetChild(i)->gameObject().GetComponentInChildren<T>(true)) return found;
  return nullptr;
}

}  // namespace

template <class F>
void EnvironmentSettings::DeclareFields(F& f) {
  f("fog", &EnvironmentSettings::fog);
  f("fogColor", &EnvironmentSettings::fogColor);
  f("fogStart", &EnvironmentSettings::fogStart);
  f("fogEnd", &EnvironmentSettings::fogEnd);
  f("fogDensity", &EnvironmentSettings::fogDensity);
  f("overrideCanmeraSettings", &EnvironmentSettings::overrideCanmeraSettings);
  f("overrideLightSettings", &EnvironmentSettings::overrideLightSettings);
  // Accepts an exact, case-sensitive name or an integer from 0 to 2. Anything else returns false
  // and leaves fogMode as it was.
  f.Custom("fogMode", [](EnvironmentSettings& c, const engine::Json::Value& in, engine::FieldContext&) {
    if (in.is_string()) {
      for (const auto& [name, mode] : kFogModes)
        if (in.get<std::string>() == name) {
          c.fogMode = mode;
          return true;
        }
    } else if (in.is_number_integer()) {
      const auto index = in.get<long long>();
      if (index >= 0 && index < static_cast<long long>(std::size(kFogModes))) {
        c.fogMode = kFogModes[index].second;
        return true;
      }
    }
    return false;
  });
}
// The template's body is in this file, so the instantiation that loads fields is made here for
// other files to link against.
template void EnvironmentSettings::DeclareFields(engine::FieldList<EnvironmentSettings>&);
KA_REGISTER_COMPONENT(EnvironmentSettings)

void EnvironmentSettings::Start() {
  if (engine::Renderer* renderer = engine::Renderer::Current()) ApplyFog(renderer->Settings().fog);
  ApplyCameraSettings();
}

// Every fog field is written even when fog is false, so an arena without fog turns off what an
// earlier one had set.
void EnvironmentSettings::ApplyFog(engine::FogSettings& settings) const {
  settings.enabled = fog;
  settings.mode = fogMode;
  settings.density = fogDensity;
  settings.start = fogStart;
  settings.end = fogEnd;
  settings.color = fogColor;
  // The arena names its fog colour; the camera's background is only the default.
  settings.useBackgroundColor = false;
}

void EnvironmentSettings::ApplyCameraSettings(engine::Camera* camera) {
  if (!overrideCanmeraSettings) return;
  cameraConfig = FindTemplate<engine::Camera>(gameObject());
  engine::Camera* target = camera != nullptr ? camera : engine::Camera::Main();
  const engine::Camera* source = cameraConfig.Get();
  // The source equals the target when the main camera is itself found below this object; there is
  // nothing to copy then.
  if (source == nullptr || target == nullptr || source == target) return;
  target->transform().SetPosition(source->transform().Position());
  target->transform().SetLocalRotation(source->transform().LocalRotation());
  target->SetClearFlags(source->ClearFlags());
  target->SetBackgroundColor(source->BackgroundColor());
  target->SetFieldOfView(source->FieldOfView());
  target->SetNearClipPlane(source->NearClipPlane());
  target->SetFarClipPlane(source->FarClipPlane());
}

void EnvironmentSettings::ApplyLightSettings(Light* light) {
  // A null light is ignored here, unlike the null camera above, which falls back to the main one.
  if (!overrideLightSettings || light == nullptr) return;
  lightConfig = FindTemplate<Light>(gameObject());
  const Light* source = lightConfig.Get();
  if (source == nullptr || source == light) return;
  light->transform().SetLocalRotation(source->transform().LocalRotation());
  light->color = source->color;
  light->intensity = source->intensity;
}
