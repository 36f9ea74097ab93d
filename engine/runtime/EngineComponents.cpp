/*
 * Registers engine component types with ComponentRegistry, most of them with a function that lists
 * the keys files may set. In those functions Property ties a key to a setter, calling the list
 * directly ties a key to the member of that name, and EnumProperty adds a table of names for an
 * enum value. Two helpers add the keys that graphics share and those that colliders share. The key
 * strings are the file format: a setter can be renamed freely, but a changed key no longer matches
 * files written with the old one.
 */
#include "engine/runtime/EngineComponents.h"

#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraConfiner2D.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/EnumField.h"
#include "engine/input/OnScreenButton.h"
#include "engine/input/OnScreenJoystick.h"
#include "engine/motion/NavMesh.h"
#include "engine/motion/NavMeshAgent.h"
#include "engine/motion/SteeringSensor.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {
namespace {

// Keys common to Image and Text. It is a template because each field list is typed by its concrete
// component, while the setters belong to the shared base Graphic. A key added here reaches both
// components at once.
template <class C>
void GraphicFields(FieldList<C>& f) {
  f.Property("color", &Graphic::SetColor).Property("raycastTarget", &Graphic::SetRaycastTarget);
}

// Keys common to the box, sphere and capsule colliders, with the setters taken from the base
// Collider. Each collider's own function calls this first and then adds the keys for its shape.
template <class C>
void ColliderFields(FieldList<C>& f) {
  f.Property("isTrigger", &Collider::SetIsTrigger).Property("center", &Collider::SetCenter);
}

// An enum field, read by name or number and handed to its setter.
template <class C, class E>
void EnumProperty(FieldList<C>& f, const char* name, void (C::*set)(E), std::vector<std::pair<const char*, E>> names) {
  // The closure owns the table, as it is used when a file is read, after this function has
  // returned. Only the pointers to the names are held, so the names must outlive the registration;
  // string literals do. C is deduced from both the list and the setter, so the setter has to be
  // declared in the component itself: one inherited from a base would not compile here. E comes
  // from the setter alone, which is why callers can pass a plain braced table.
  f.Custom(name, [set, names = std::move(names)](C& c, const Json::Value& in, FieldContext&) {
    E value{};
    // A value that cannot be read returns false before the setter runs, so the component keeps
    // what it had.
    if (!camera_detail::ReadEnum(in, value, names)) return false;
    (c.*set)(value);
    // For example, "alignment": "MiddleCenter" on a Text finds TextAnchor::MiddleCenter in the
    // table and passes it to SetAlignment.
    return true;
  });
}

}  // namespace

// Every engine component is listed here rather than registered from its own file: the
// modules are static libraries, and a file nothing else refers to would be left out of
// the link together with its registration.
void RegisterEngineComponents() {
  // A null field function means that this call names no keys for the type. The surfaces and
  // sensors below are registered the same way.
  ComponentRegistry::Register<Transform>(nullptr);
  ComponentRegistry::Register<Rigidbody>([](FieldList<Rigidbody>& f) {
    f.Property("mass", &Rigidbody::SetMass)
        .Property("drag", &Rigidbody::SetDrag)
        .Property("angularDrag", &Rigidbody::SetAngularDrag)
        .Property("useGravity", &Rigidbody::SetUseGravity)
        .Property("isKinematic", &Rigidbody::SetIsKinematic)
        .Property("freezeRotation", &Rigidbody::SetFreezeRotation);
  });
  // The three colliders differ only in their shape keys: a size here, a radius for the sphere, and
  // radius, height and direction for the capsule.
  ComponentRegistry::Register<BoxCollider>([](FieldList<BoxCollider>& f) {
    ColliderFields(f);
    f.Property("size", &BoxCollider::SetSize);
  });
  ComponentRegistry::Register<SphereCollider>([](FieldList<SphereCollider>& f) {
    ColliderFields(f);
    f.Property("radius", &SphereCollider::SetRadius);
  });
  ComponentRegistry::Register<CapsuleCollider>([](FieldList<CapsuleCollider>& f) {
    ColliderFields(f);
    f.Property("radius", &CapsuleCollider::SetRadius)
        .Property("height", &CapsuleCollider::SetHeight)
        .Property("direction", &CapsuleCollider::SetDirection);
  });
  // These types are registered without a field function at the call, so their keys are not listed
  // here; a new key for one of them does not belong in this function.
  ComponentRegistry::Register<Animator>();
  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<CameraRig>();
  ComponentRegistry::Register<CameraTargetGroup>();
  ComponentRegistry::Register<BoundingShape2D>();
  ComponentRegistry::Register<CameraConfiner2D>();
  ComponentRegistry::Register<NavMeshSurface>(nullptr);
  ComponentRegistry::Register<NavMeshAgent>([](FieldList<NavMeshAgent>& f) {
    f.Property("stoppingDistance", &NavMeshAgent::SetStoppingDistance);
  });
  ComponentRegistry::Register<SteeringSensor>(nullptr);
  ComponentRegistry::Register<OnScreenJoystick>([](FieldList<OnScreenJoystick>& f) {
    f.Property("movementRange", &OnScreenJoystick::SetMovementRange).Property("deadZone", &OnScreenJoystick::SetDeadZone);
  });
  ComponentRegistry::Register<OnScreenButton>([](FieldList<OnScreenButton>& f) {
    f.Property("controlPath", &OnScreenButton::SetControlPath);
  });
  // All five layout values go through setters, so RectTransform gets to act on each change as it
  // is read.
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
  // Image mixes the three ways of adding keys: the shared graphic ones, its own plain properties,
  // and two enums with name tables.
  ComponentRegistry::Register<Image>([](FieldList<Image>& f) {
    GraphicFields(f);
    // fillOrigin goes through Property, so unlike type and fillMethod it has no table of names
    // here.
    f.Property("sprite", &Image::SetSprite)
        .Property("fillAmount", &Image::SetFillAmount)
        .Property("fillOrigin", &Image::SetFillOrigin)
        .Property("fillClockwise", &Image::SetFillClockwise)
        .Property("preserveAspect", &Image::SetPreserveAspect);
    // The table has to be kept in step with ImageType: an enumerator without a row here cannot be
    // written by name in a file.
    EnumProperty(f, "type", &Image::SetType,
                 {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Tiled", ImageType::Tiled},
                  {"Filled", ImageType::Filled}});
    EnumProperty(f, "fillMethod", &Image::SetFillMethod,
                 {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
                  {"Radial90", FillMethod::Radial90}, {"Radial180", FillMethod::Radial180},
                  {"Radial360", FillMethod::Radial360}});
  });
  ComponentRegistry::Register<Text>([](FieldList<Text>& f) {
    GraphicFields(f);
    f.Property("text", &Text::SetText).Property("fontSize", &Text::SetFontSize);
    // The nine names combine Upper, Middle or Lower with Left, Center or Right, and must be
    // spelled in files as they are here.
    EnumProperty(f, "alignment", &Text::SetAlignment,
                 {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                  {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                  {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                  {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                  {"LowerRight", TextAnchor::LowerRight}});
  });
  ComponentRegistry::Register<Button>([](FieldList<Button>& f) {
    f.Property("interactable", &Button::SetInteractable);
  });
  ComponentRegistry::Register<ShapeRenderer>([](FieldList<ShapeRenderer>& f) {
    f.Property("size", &ShapeRenderer::SetSize).Property("center", &ShapeRenderer::SetCenter).Property("color", &ShapeRenderer::SetColor);
    // Shape is an enum nested in ShapeRenderer; the setter's parameter type tells EnumProperty
    // which enum the table holds.
    EnumProperty(f, "shape", &ShapeRenderer::SetShape,
                 {{"Box", ShapeRenderer::Shape::Box}, {"Sphere", ShapeRenderer::Shape::Sphere},
                  {"Cylinder", ShapeRenderer::Shape::Cylinder}});
  });
  ComponentRegistry::Register<Slider>([](FieldList<Slider>& f) {
    // The value is clamped to the range it sees when read, so files list it after the range.
    f.Property("interactable", &Slider::SetInteractable)
        .Property("minValue", &Slider::SetMinValue)
        .Property("maxValue", &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::SetWholeNumbers)
        .Property("value", &Slider::SetValueWithoutNotify);
    // fillRect is bound to the member itself rather than to a setter, unlike the keys above.
    f("fillRect", &Slider::fillRect);
  });
  ComponentRegistry::Register<InputField>([](FieldList<InputField>& f) {
    // interactable and text go through setters, while the keys that follow name members directly.
    // If one of those members later needs work done on change, move its key to Property with a
    // setter; files keep working as long as the key stays the same.
    f.Property("interactable", &InputField::SetInteractable).Property("text", &InputField::SetText);
    f("characterLimit", &InputField::characterLimit)("textComponent", &InputField::textComponent)(
        "placeholder", &InputField::placeholder)("caretBlinkRate", &InputField::caretBlinkRate)(
        "selectAllOnFocus", &InputField::selectAllOnFocus)("selectionHighlight", &InputField::selectionHighlight);
  });
  // Every key here is bound straight to a member; no setter takes part.
  ComponentRegistry::Register<ScrollRect>([](FieldList<ScrollRect>& f) {
    f("content", &ScrollRect::content)("viewport", &ScrollRect::viewport)("horizontal", &ScrollRect::horizontal)(
        "vertical", &ScrollRect::vertical)("inertia", &ScrollRect::inertia)("decelerationRate",
                                                                           &ScrollRect::decelerationRate);
  });
  ComponentRegistry::Register<AudioSource>([](FieldList<AudioSource>& f) {
    f.Property("volume", &AudioSource::SetVolume)
        .Property("loop", &AudioSource::SetLoop)
        .Property("playOnAwake", &AudioSource::SetPlayOnAwake)
        .Property("mute", &AudioSource::SetMute);
  });
}

}  // namespace engine
