#include "engine/runtime/EngineComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

template <class C>
void GraphicFields(FieldList<C>& f) {
  f.Property("color", &Graphic::SetColor).Property("raycastTarget", &Graphic::SetRaycastTarget);
}

}  // namespace

void RegisterEngineComponents() {
  ComponentRegistry::Register<Transform>(nullptr);
  ComponentRegistry::Register<RectTransform>([](FieldList<RectTransform>& f) {
    f.Property("anchorMin", &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::SetAnchoredPosition)
        .Property("sizeDelta", &RectTransform::SetSizeDelta);
  });
  ComponentRegistry::Register<Canvas>([](FieldList<Canvas>& f) {
    f.Property("referenceResolution", &Canvas::SetReferenceResolution)
        .Property("matchWidthOrHeight", &Canvas::SetMatchWidthOrHeight)
        .Property("sortingOrder", &Canvas::SetSortingOrder);
  });
  ComponentRegistry::Register<CanvasGroup>([](FieldList<CanvasGroup>& f) {
    f.Property("alpha", &CanvasGroup::SetAlpha)
        .Property("interactable", &CanvasGroup::SetInteractable)
        .Property("blocksRaycasts", &CanvasGroup::SetBlocksRaycasts);
  });
  ComponentRegistry::Register<Image>([](FieldList<Image>& f) {
    GraphicFields(f);
    f.Property("sprite", &Image::SetSprite)
        .Property("fillAmount", &Image::SetFillAmount)
        .Property("preserveAspect", &Image::SetPreserveAspect);
  });
  ComponentRegistry::Register<Text>([](FieldList<Text>& f) {
    GraphicFields(f);
    f.Property("text", &Text::SetText).Property("fontSize", &Text::SetFontSize);
  });
  ComponentRegistry::Register<Button>([](FieldList<Button>& f) {
    f.Property("interactable", &Button::SetInteractable);
  });
  ComponentRegistry::Register<AudioSource>([](FieldList<AudioSource>& f) {
    f.Property("volume", &AudioSource::SetVolume)
        .Property("loop", &AudioSource::SetLoop)
        .Property("playOnAwake", &AudioSource::SetPlayOnAwake)
        .Property("mute", &AudioSource::SetMute);
  });
}

}  // namespace engine
