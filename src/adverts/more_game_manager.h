/*
 * Adapts the shared host button to one set of names: the answer goes to the hide check, a press to
 * the shared press.
 */
#pragma once
// The more-games button the host configures.

#include "adverts/host_button.h"
#include <string>

namespace hw::adverts {

class MoreGameManager : public HostButton {
 public:
  static constexpr std::string_view kTypeName = "MoreGameManager";
  static void describe(scene::ClassBuilder<MoreGameManager>& c);
  MoreGameManager();
  void setMoreGame(const std::string& value) { hideOnMinusOne(value); }
  void MoreGame() { press(); }
};

}  // namespace hw::adverts
