/*
 * Reads button lists from JSON and links each button to an advert request. The codec fills the
 * Buttons records, and onCreated then adds one handler per resolved button.
 */
#include "adverts/button_open_ad.h"

#include "adverts/open_ad.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

namespace hw::scene {

void FieldCodec<adverts::Buttons>::load(adverts::Buttons& v, const nlohmann::json& j, LoadContext& ctx) {
  // Checked before v is changed, so a rejected value leaves the record as it was.
  if (!j.is_object() || !j.contains("ysNames") || !j["ysNames"].is_string())
    throw FieldError(R"(expects {"ysNames": "ActionName", "button": ["Path/to/button", ...]})");
  v.ysNames = j["ysNames"].get<std::string>();
  v.button.clear();
  if (j.contains("button")) {
    try {
      FieldCodec<std::vector<ComponentRef<ui::UiButton>>>::load(v.button, j["button"], ctx);
    } catch (const FieldError& e) {
      // Rethrown with the key in front, so the message shows which part of the record failed.
      throw FieldError(std::string("'button': ") + e.what());
    }
  }
}

void FieldCodec<adverts::Buttons>::copy(const adverts::Buttons& s, adverts::Buttons& d, const CopyContext& ctx) {
  d.ysNames = s.ysNames;
  FieldCodec<std::vector<ComponentRef<ui::UiButton>>>::copy(s.button, d.button, ctx);
}

}  // namespace hw::scene

namespace hw::adverts {

void ButtonOpenAD::describe(scene::ClassBuilder<ButtonOpenAD>& c) { c.field("buttons", &ButtonOpenAD::buttons); }

void ButtonOpenAD::onCreated() {
  scene::SceneRuntime* rt = &runtime();
  for (const Buttons& record : buttons)
    for (const auto& ref : record.button)
      if (ui::UiButton* b = ref.get())
        b->addHandler([rt, name = record.ysNames] { OpenAD::Instance(*rt).YSAD(name, false); });
}

}  // namespace hw::adverts
