#pragma once
// A button. A press (a tap or click on it, or a scripted click by its object path) runs
// its bound operations in order, then the handlers added at run time.

#include "platform/scene/field_codec.h"
#include "platform/scene/object_ref.h"
#include "platform/ui/ui_element.h"

#include <functional>
#include <string>
#include <vector>

namespace hw::ui {

/// One bound operation: run `operation` on the first component of `object` that has it.
struct UiCall {
  scene::ObjectRef object;
  std::string operation;
};

}  // namespace hw::ui

namespace hw::scene {

/// {"object": "HUD/Logic", "operation": "Pause"}.
template <>
struct FieldCodec<ui::UiCall> {
  static void load(ui::UiCall& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const ui::UiCall& s, ui::UiCall& d, const CopyContext& ctx) {
    d.object = ctx.map(s.object.get());
    d.operation = s.operation;
  }
};

}  // namespace hw::scene

namespace hw::ui {

class UiButton : public UiElement {
 public:
  static constexpr std::string_view kTypeName = "UiButton";
  static void describe(scene::ClassBuilder<UiButton>& c);

  /// Runs the bound operations, then the handlers; nothing when not interactable.
  /// Whether the button may be pressed at all (active, enabled) is the caller's test.
  void press();
  void addHandler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
  void removeAllHandlers() { handlers_.clear(); }
  size_t handlerCount() const { return handlers_.size(); }
  /// Active in the hierarchy, enabled and interactable.
  bool pressable() const { return interactable && isActiveAndEnabled(); }

  std::string label;
  int fontSize = 24;                                  // reference pixels
  math::Vec4 color{0.95f, 0.62f, 0.18f, 0.92f};       // RGBA 0..1, the face
  math::Vec4 labelColor{1.0f, 1.0f, 1.0f, 1.0f};      // RGBA 0..1
  bool interactable = true;
  std::vector<UiCall> onClick;

 private:
  std::vector<std::function<void()>> handlers_;
};

}  // namespace hw::ui
