#pragma once
// Asks for an advert by name when one of the listed buttons is pressed.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/field_codec_fwd.h"
#include "platform/scene/object_ref.h"
#include "platform/ui/ui_button.h"

#include <string>
#include <vector>

namespace hw::adverts {

struct Buttons {
  std::string ysNames;                                // the action name
  std::vector<scene::ComponentRef<ui::UiButton>> button;
};

class ButtonOpenAD : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ButtonOpenAD";
  static void describe(scene::ClassBuilder<ButtonOpenAD>& c);

  void onCreated() override;

  std::vector<Buttons> buttons;
};

}  // namespace hw::adverts

namespace hw::scene {

/// {"ysNames": "OpenSet", "button": ["Menu/Settings", ...]}.
template <>
struct FieldCodec<adverts::Buttons> {
  static void load(adverts::Buttons& v, const nlohmann::json& j, LoadContext& ctx);
  static void copy(const adverts::Buttons& s, adverts::Buttons& d, const CopyContext& ctx);
};

}  // namespace hw::scene
