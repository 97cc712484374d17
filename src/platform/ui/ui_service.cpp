#include "platform/ui/ui_service.h"

#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_element.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_sprite.h"

#include <algorithm>

namespace hw::ui {

namespace {

void layoutTree(scene::SceneObject& o, const ScreenRect& parent, float scale, std::vector<PlacedElement>& out) {
  if (!o.activeInHierarchy()) return;
  ScreenRect inner = parent;
  bool first = true;
  for (const auto& c : o.components()) {
    auto* e = dynamic_cast<UiElement*>(c.get());
    if (!e) continue;
    ScreenRect r = e->rect.place(parent, scale);
    if (e->look.scale != 1.0f) {
      // An animated size grows from the centre, so the element stays where it was put.
      const float k = std::max(e->look.scale, 0.0f);
      r = {r.x + r.width * (1.0f - k) * 0.5f, r.y + r.height * (1.0f - k) * 0.5f, r.width * k, r.height * k};
    }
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

namespace {

/// Whether an element stops a tap from reaching what lies under it: every button (even one
/// that cannot be pressed), and panels and sprites that draw something. Text lets taps
/// through, so a caption laid over a button does not hide it.
bool takesTaps(const UiElement& e) {
  if (dynamic_cast<const UiButton*>(&e)) return true;
  if (const auto* p = dynamic_cast<const UiPanel*>(&e)) return p->color.w > 0.0f;
  if (const auto* s = dynamic_cast<const UiSprite*>(&e)) return s->color.w > 0.0f || s->emptyColor.w > 0.0f;
  return false;
}

/// The button on `o` or its nearest ancestor: a tap on a button's icon is a tap on the button.
UiButton* owningButton(scene::SceneObject* o) {
  for (; o; o = o->parent())
    if (auto* b = o->component<UiButton>(); b && b->isActiveAndEnabled()) return b;
  return nullptr;
}

}  // namespace

UiButton* UiService::buttonAt(const scene::SceneRuntime& runtime, math::Vec2 point) const {
  const std::vector<PlacedElement> placed = layout(runtime);
  // Front to back: the first element under the point that takes taps decides.
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    if (!contains(it->rect, point) || !takesTaps(*it->element)) continue;
    UiButton* b = owningButton(&it->element->object());
    return b && b->pressable() ? b : nullptr;
  }
  return nullptr;
}

bool UiService::coveredAt(const scene::SceneRuntime& runtime, const UiButton& button) const {
  const std::vector<PlacedElement> placed = layout(runtime);
  for (auto it = placed.begin(); it != placed.end(); ++it) {
    if (it->element != &button) continue;
    const math::Vec2 centre{it->rect.x + it->rect.width * 0.5f, it->rect.y + it->rect.height * 0.5f};
    for (auto front = it + 1; front != placed.end(); ++front)
      if (contains(front->rect, centre) && takesTaps(*front->element) && owningButton(&front->element->object()) != &button)
        return true;
    return false;
  }
  return false;  // not laid out (no rectangle on screen): nothing can cover it
}

bool UiService::click(scene::SceneRuntime& runtime, std::string_view path) {
  scene::SceneObject* o = runtime.findByName(path);  // finds active objects only
  UiButton* b = o ? o->component<UiButton>() : nullptr;
  if (!b) {
    log::info("ui: click on '{}' found no shown button (missing, or its object or a parent is inactive)", path);
    return false;
  }
  if (coveredAt(runtime, *b)) {
    log::info("ui: click on '{}' ignored: a panel in front of the button covers it", path);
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
