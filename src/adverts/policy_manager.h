/*
 * Gives the shared host button its own names and registration; the answer can only hide it, and a
 * press is passed on.
 */
#pragma once
// The privacy-policy button the host configures.

#include "adverts/host_button.h"
#include <string>

namespace hw::adverts {

class PolicyManager : public HostButton {
 public:
  static constexpr std::string_view kTypeName = "PolicyManager";
  static void describe(scene::ClassBuilder<PolicyManager>& c);
  PolicyManager();
  void setPolicy(const std::string& value) { hideOnMinusOne(value); }
  void Policy() { press(); }
};

}  // namespace hw::adverts
