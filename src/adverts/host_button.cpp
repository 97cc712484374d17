/*
 * Links four menu buttons to the host through one shared exchange. Each activation sends a set-up
 * request holding the object's name and the operation to answer; the answer arrives through the
 * registered host answer and either hides the object or, for the e-mail line, fills a label.
 * Presses go through press to the host under the name in the button's constants.
 */
#include "adverts/email_manager.h"
#include "adverts/host_button.h"
#include "adverts/more_game_manager.h"
#include "adverts/policy_manager.h"
#include "adverts/zhuxiao_manager.h"

#include "platform/host/game_settings.h"
#include "platform/host/host_bridge.h"
#include "platform/log/log.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"

namespace hw::adverts {

namespace {

// The second text must match the name given to hostAnswer in the class's describe, because it is
// the operation the host is told to answer.
constexpr HostButtonNames kPolicy{"SetPolicy", "setPolicy", "Policy", "隐私政策检测器已就绪"};
constexpr HostButtonNames kZhuxiao{"SetZhuxiao", "setZhuxiao", "Zhuxiao", "注销账号检测器已就绪"};
constexpr HostButtonNames kMoreGame{"SetMoreGame", "setMoreGame", "MoreGame", "更多精彩检测器已就绪"};
constexpr HostButtonNames kEmail{"SetEmail", "setEmail", nullptr, "邮箱检测器已就绪"};

template <class T>
void describeCommon(scene::ClassBuilder<T>& c) {
  // The members belong to HostButton, so the address of T::TestValue is a pointer to a HostButton
  // member; the casts turn it into a member pointer of T, the class being described.
  c.field("TestValue", static_cast<std::string T::*>(&T::TestValue))
      .field("FirstEnable", static_cast<bool T::*>(&T::FirstEnable))
      .operation("Reset", &T::Reset);
}

}  // namespace

void HostButton::onEnabled() {
  // Sent before the early return below, so the line that is not pressed asks for its answer too.
  ShowAD(names_.setupMethod, object().name(), names_.answerOperation, TestValue);
  auto* button = object().component<ui::UiButton>();
  if (!names_.pressMethod) {
    // The e-mail line shows an address; it is not pressed.
    if (button) button->setEnabled(false);
    return;
  }
  // The handler stays on the button across activations; adding it again on the second one would
  // make a single press call the host twice.
  if (!FirstEnable) {
    FirstEnable = true;
    if (button) button->addHandler([this] { press(); });
  }
}

void HostButton::ShowAD(const std::string& method, const std::string& objectName, const std::string& operation,
                        const std::string& value) {
  runtime().emplaceService<host::HostBridge>().call(method, objectName, operation, value);
}

void HostButton::ShowAD(const std::string& method) { runtime().emplaceService<host::HostBridge>().call(method); }

void HostButton::Reset() { log::info("{}", names_.readyLine); }

void HostButton::press() {
  if (names_.pressMethod) ShowAD(names_.pressMethod);
}

// Only the exact text "-1" hides the object; "-10" leaves it active and returns false, and the
// caller goes on to use the value.
bool HostButton::hideOnMinusOne(const std::string& value) {
  if (value != "-1") return false;
  log::info("{}隐藏", object().name());
  object().setActive(false);
  return true;
}

PolicyManager::PolicyManager() : HostButton(kPolicy) {}
ZhuxiaoManager::ZhuxiaoManager() : HostButton(kZhuxiao) {}
MoreGameManager::MoreGameManager() : HostButton(kMoreGame) {}
EmailManager::EmailManager() : HostButton(kEmail) {}

void PolicyManager::describe(scene::ClassBuilder<PolicyManager>& c) {
  describeCommon(c);
  c.operation("Policy", &PolicyManager::Policy).hostAnswer("setPolicy", &PolicyManager::setPolicy);
}

void ZhuxiaoManager::describe(scene::ClassBuilder<ZhuxiaoManager>& c) {
  describeCommon(c);
  c.operation("Zhuxiao", &ZhuxiaoManager::Zhuxiao).hostAnswer("setZhuxiao", &ZhuxiaoManager::setZhuxiao);
}

void MoreGameManager::describe(scene::ClassBuilder<MoreGameManager>& c) {
  describeCommon(c);
  c.operation("MoreGame", &MoreGameManager::MoreGame).hostAnswer("setMoreGame", &MoreGameManager::setMoreGame);
}

void EmailManager::describe(scene::ClassBuilder<EmailManager>& c) {
  describeCommon(c);
  c.field("EmailNum", &EmailManager::EmailNum).hostAnswer("setEmail", &EmailManager::setEmail);
}

void EmailManager::setEmail(const std::string& value) {
  if (hideOnMinusOne(value)) return;
  // The settings service is optional: without it the label shows the host's value with no mail
  // domain after it.
  const auto* settings = runtime().service<host::GameSettings>();
  if (ui::UiLabel* label = EmailNum.get())
    label->setText("客服邮箱：" + value + (settings ? settings->mailDomain() : std::string()));
}

}  // namespace hw::adverts
