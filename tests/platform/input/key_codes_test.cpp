/*
 * Checks the mapping between key names and key codes in both directions, along with the numbering
 * of the constants that scripts and tests rely on.
 */
#include "platform/input/key_codes.h"

#include <gtest/gtest.h>

namespace hw::input {
namespace {

struct NameCase {
  const char* name;
  std::optional<int> code;
};

TEST(InputKeyCodes, NamesResolveToCodes) {
  // A single digit is the character, so 2 gives 50, while longer digit strings are codes, so 10
  // gives 10. Named keys ignore case. 511 is the highest code accepted and 512 gives no value.
  const NameCase cases[] = {
      {"K", 107},          {"k", 107},         {"a", kA},          {"Z", kZ},
      {"2", 50},           {"0", k0},          {"9", 57},          {"/", '/'},
      {"Space", 32},       {"space", 32},      {"Tab", 9},         {"Return", 13},
      {"Enter", 13},       {"Escape", 27},     {"Backspace", 8},   {"LeftShift", 304},
      {"leftshift", 304},  {"RightShift", 303}, {"LeftControl", 306}, {"RightAlt", 307},
      {"UpArrow", 273},    {"LeftArrow", 276}, {"F1", 282},        {"F11", 292},
      {"f12", 293},        {"Mouse0", 323},    {"Mouse2", 325},    {"304", 304},
      {"10", 10},          {"511", 511},       {"512", std::nullopt}, {"", std::nullopt},
      {"Shift", std::nullopt}, {"F13", std::nullopt}, {"-5", std::nullopt}, {"30a", std::nullopt},
      {" ", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(keyCodeFromName(c.name), c.code) << "name '" << c.name << "'";
}

TEST(InputKeyCodes, ConstantsFollowTheNumbering) {
  EXPECT_EQ(kA, 97);
  EXPECT_EQ(kZ, 122);
  EXPECT_EQ(k0, 48);
  EXPECT_EQ(k9, 57);
  // The function keys have to be consecutive: twelve keys span a difference of 11.
  EXPECT_EQ(kF12 - kF1, 11);
  EXPECT_EQ(kLeftAlt, 308);
  EXPECT_EQ(kMouse1, 324);
}

TEST(InputKeyCodes, KeyNameRoundTrips) {
  // 400 has no name of its own, so keyName has to return something that keyCodeFromName can still
  // read back.
  for (int code : {kA, k5, kSpace, kTab, kReturn, kLeftShift, kMouse0, kF11, kDownArrow, 400}) {
    const std::string name = keyName(code);
    EXPECT_EQ(keyCodeFromName(name), code) << "name '" << name << "'";
  }
  EXPECT_EQ(keyName(kReturn), "Return");
  EXPECT_EQ(keyName(kC), "c");
}

}  // namespace
}  // namespace hw::input
