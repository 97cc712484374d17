/*
 * Ties one set of names to the shared host button, whose base class does the work for both answers
 * and presses.
 */
#pragma once
// The account-deletion button the host configures.

#include "adverts/host_button.h"
#include <string>

namespace hw::adverts {

class ZhuxiaoManager : public HostButton {
 public:
  static constexpr std::string_view kTypeName = "ZhuxiaoManager";
  static void describe(scene::ClassBuilder<ZhuxiaoManager>& c);
  ZhuxiaoManager();
  void setZhuxiao(const std::string& value) { hideOnMinusOne(value); }
  void Zhuxiao() { press(); }
};

}  // namespace hw::adverts
