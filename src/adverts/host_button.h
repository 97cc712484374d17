#pragma once
// Menu buttons the host configures: each time one becomes active it tells the host its object
// name and the operation to answer; an answer of "-1" hides it. Presses of the policy,
// account-deletion and more-games buttons ask the host to run a method of its own; the e-mail
// line is not pressable and shows the address the host answers.

#include "platform/scene/behaviour.h"
#include "platform/scene/class_info.h"
#include "platform/scene/object_ref.h"

#include <string>

namespace hw::adverts {

/// What a host-configured button says to the host.
struct HostButtonNames {
  const char* setupMethod;      // "SetPolicy"
  const char* answerOperation;  // "setPolicy"
  const char* pressMethod;      // "Policy"; nullptr for a line that is not pressed
  const char* readyLine;        // printed by Reset
};

class HostButton : public scene::Behaviour {
 public:
  void onEnabled() override;

  /// Asks the host to run `method` with three texts, or with none.
  void ShowAD(const std::string& method, const std::string& objectName, const std::string& operation,
              const std::string& value);
  void ShowAD(const std::string& method);
  void Reset();

  std::string TestValue = "-1";  // the third text of the set-up request
  bool FirstEnable = false;      // the click handler was added

 protected:
  explicit HostButton(const HostButtonNames& names) : names_(names) {}
  /// "-1" hides the button (the object is deactivated); true when it did.
  bool hideOnMinusOne(const std::string& value);
  void press();

 private:
  HostButtonNames names_;
};

}  // namespace hw::adverts
