/*
 * Translates between key names and codes by scanning one small table, with single characters and
 * plain numbers as fallbacks. The two directions are not exact inverses, since reading lower-cases
 * letters and naming does not, so a caller that needs the round trip has to check it.
 */
#include "platform/input/key_codes.h"

#include <array>
#include <charconv>

namespace hw::input {

namespace {

struct NamedKey {
  std::string_view name;
  int code;
};

// Canonical spellings first: keyName() returns the first name listed for a code.
constexpr std::array kNamedKeys{
    NamedKey{"Backspace", kBackspace},     NamedKey{"Tab", kTab},
    NamedKey{"Return", kReturn},           NamedKey{"Enter", kReturn},
    NamedKey{"Escape", kEscape},           NamedKey{"Space", kSpace},
    NamedKey{"UpArrow", kUpArrow},         NamedKey{"DownArrow", kDownArrow},
    NamedKey{"RightArrow", kRightArrow},   NamedKey{"LeftArrow", kLeftArrow},
    NamedKey{"F1", kF1},                   NamedKey{"F2", kF2},
    NamedKey{"F3", kF3},                   NamedKey{"F4", kF4},
    NamedKey{"F5", kF5},                   NamedKey{"F6", kF6},
    NamedKey{"F7", kF7},                   NamedKey{"F8", kF8},
    NamedKey{"F9", kF9},                   NamedKey{"F10", kF10},
    NamedKey{"F11", kF11},                 NamedKey{"F12", kF12},
    NamedKey{"RightShift", kRightShift},   NamedKey{"LeftShift", kLeftShift},
    NamedKey{"RightControl", kRightControl}, NamedKey{"LeftControl", kLeftControl},
    NamedKey{"RightAlt", kRightAlt},       NamedKey{"LeftAlt", kLeftAlt},
    NamedKey{"Mouse0", kMouse0},           NamedKey{"Mouse1", kMouse1},
    NamedKey{"Mouse2", kMouse2},
};

// Changes ASCII letters only, whatever the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Leaves out the space, which goes by its table name instead.
bool isPrintable(int c) { return c > ' ' && c < 127; }

}  // namespace

std::optional<int> keyCodeFromName(std::string_view name) {
  // Comes before the number case, so "5" is the digit key, code 53, while "05" is code 5.
  if (name.size() == 1) {
    char c = name[0];
    if (!isPrintable(c)) return std::nullopt;
    return static_cast<int>(lower(c));
  }
  for (const NamedKey& key : kNamedKeys)
    if (equalsIgnoringCase(name, key.name)) return key.code;
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
    int code = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), code);
    // The whole token must be digits, so "12ab" is refused, as is "512", one past the largest
    // code. The leading digit already rules out a minus sign.
    if (ec == std::errc() && end == name.data() + name.size() && code < kMaxKeyCode) return code;
  }
  return std::nullopt;
}

std::string keyName(int code) {
  // The table goes first, so a code listed twice, such as kReturn, gets its first name, "Return".
  for (const NamedKey& key : kNamedKeys)
    if (key.code == code) return std::string(key.name);
  if (isPrintable(code)) return std::string(1, static_cast<char>(code));
  return std::to_string(code);
}

}  // namespace hw::input
