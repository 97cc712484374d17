/*
 * Runs what a button press triggers and loads the button's scene fields. A press walks the bound
 * operations in order, finding each one by name on the target object's components, and then calls
 * the run-time handlers. A binding that cannot run logs a warning and the rest still go ahead.
 */
#include "platform/ui/ui_button.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

namespace hw::ui {

void UiButton::press() {
  if (!interactable) return;
  // Copies: an operation may rebind this button or destroy it.
  const std::vector<UiCall> calls = onClick;
  const auto handlers = handlers_;
  // Taken before any operation runs, so warnings can still name a button that has since been
  // destroyed.
  const std::string where = object().path();
  for (const UiCall& call : calls) {
    scene::SceneObject* target = call.object.get();
    if (!target) {
      log::warn("button '{}': the object bound to '{}' is gone; nothing ran", where, call.operation);
      continue;
    }
    bool ran = false;
    for (const auto& c : target->components()) {
      // The first component that has the operation ends the search; later ones with the same name
      // are not called.
      if (c->classInfo().operationIndex(call.operation) >= 0) {
        ran = scene::SceneRuntime::callOperation(*c, call.operation);
        break;
      }
    }
    if (!ran)
      log::warn("button '{}': no component of '{}' has an operation '{}'; check the button's onClick", where,
                target->path(), call.operation);
  }
  for (const auto& h : handlers)
    if (h) h();
}

void UiButton::describe(scene::ClassBuilder<UiButton>& c) {
  describeElement(c);
  c.field("label", &UiButton::label)
      .field("fontSize", &UiButton::fontSize)
      .field("color", &UiButton::color)
      .field("labelColor", &UiButton::labelColor)
      .field("interactable", &UiButton::interactable)
      .field("onClick", &UiButton::onClick);
}

}  // namespace hw::ui

namespace hw::scene {

void FieldCodec<ui::UiCall>::load(ui::UiCall& v, const nlohmann::json& j, LoadContext& ctx) {
  // With both keys present, a size of 2 rules out extra keys.
  if (!j.is_object() || !j.contains("object") || !j.contains("operation") || !j["operation"].is_string() || j.size() != 2)
    throw FieldError(R"(expects {"object": "Path/to/object", "operation": "Name"})");
  v.object = readObjectReference(j["object"], ctx);
  v.operation = j["operation"].get<std::string>();
  if (!v.object) throw FieldError("'object' names no object");
}

}  // namespace hw::scene
