#pragma once
// Number text typed by people, before std::from_chars reads it.

#include <string_view>

namespace hw::app {

/// `text` without a leading '+', which from_chars does not take; "+-1" stays as it is.
inline std::string_view withoutPlus(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

}  // namespace hw::app
