#include "platform/ui/ui_service.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_element.h"

namespace hw::ui {

namespace {

void layoutTree(scene::SceneObject& o, const ScreenRect& parent, float scale, std::vector<PlacedElement>& out) {
  if (!o.activeInHierarchy()) return;
  ScreenRect inner = parent;
  bool first = true;
  for (const auto& c : o.components()) {
    auto* e = dynamic_cast<UiElement*>(c.get());
    if (!e) continue;
    const ScreenRect r = e->rect.place(parent, scale);
    // The object's first element is the frame its children are laid out in.
    if (first) {
      inner = r;
      first = false;
    }
    if (e->isActiveAndEnabled()) out.push_back({e, r});
  }
  for (scene::SceneObject* child : o.children()) layoutTree(*child, inner, scale, out);
}

}  // namespace

std::vector<PlacedElement> UiService::layout(const scene::SceneRuntime& runtime) const {
  std::vector<PlacedElement> out;
  const ScreenRect screen{0.0f, 0.0f, screenSize_.x, screenSize_.y};
  const float scale = uiScale(screenSize_);
  for (scene::SceneObject* root : runtime.roots()) layoutTree(*root, screen, scale, out);
  return out;
}

UiButton* UiService::buttonAt(const scene::SceneRuntime& runtime, math::Vec2 point) const {
  UiButton* hit = nullptr;
  for (const PlacedElement& p : layout(runtime)) {
    auto* b = dynamic_cast<UiButton*>(p.element);
    if (b && b->pressable() && contains(p.rect, point)) hit = b;  // later draws on top
  }
  return hit;
}

bool UiService::click(scene::SceneRuntime& runtime, std::string_view path) {
  scene::SceneObject* o = runtime.findByName(path);  // finds active objects only
  UiButton* b = o ? o->component<UiButton>() : nullptr;
  if (!b) {
    log::info("ui: click on '{}' found no shown button (missing, or its object or a parent is inactive)", path);
    return false;
  }
  if (!b->pressable()) {
    log::info("ui: click on '{}' ignored: the button is disabled or not interactable", path);
    return false;
  }
  b->press();
  return true;
}

UiButton* UiService::heldButton() const { return pointerButton_.get(); }

void UiService::beginFrame(scene::SceneRuntime& runtime) {
  const input::Input& in = runtime.input();
  // Copy: a pressed button may load a scene or change what the input holds.
  const std::vector<std::string> clicks = in.clicks();
  for (const std::string& path : clicks) click(runtime, path);

  if (in.pointerDown()) {
    pointerButton_ = buttonAt(runtime, in.pointerPosition());
  }
  if (in.pointerUp()) {
    UiButton* down = pointerButton_.get();
    pointerButton_ = nullptr;
    if (down && buttonAt(runtime, in.pointerPosition()) == down) down->press();
  }
}

}  // namespace hw::ui
