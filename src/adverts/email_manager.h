#pragma once
// The customer-service e-mail line the host configures: not pressable, it shows the address the host answers.

#include "adverts/host_button.h"
#include "platform/scene/object_ref.h"
#include <string>

namespace hw::ui {
class UiLabel;
}

namespace hw::adverts {

class EmailManager : public HostButton {
 public:
  static constexpr std::string_view kTypeName = "EmailManager";
  static void describe(scene::ClassBuilder<EmailManager>& c);
  EmailManager();
  void setEmail(const std::string& value);

  scene::ComponentRef<ui::UiLabel> EmailNum;  // shows the address
};

}  // namespace hw::adverts
