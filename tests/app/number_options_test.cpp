// Number options: which words are refused, and what the one sentence about them says.

#include "app/number_options.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::app {
namespace {

// Tables pair an option's text with a piece of the message expected for it. The first tests call
// the check functions directly, where an empty string means accepted; the last one hands the
// validators to a CLI11 parser and reads the message from the exception it throws.
struct NumberCase {
  const char* text;
  const char* says;  // empty: accepted
};

// Both ends of the range are accepted. A number too long for 64 bits still counts as out of range,
// while 1e3 is refused for its form although its value would fit.
TEST(WholeNumberOption, FromZeroToAThousand) {
  const NumberCase cases[] = {
      {"0", ""},
      {"1000", ""},
      {"+7", ""},
      {"1001", "'1001' is out of range; give a whole number from 0 to 1000"},
      {"-1", "'-1' is out of range; give a whole number from 0 to 1000"},
      {"99999999999999999999", "'99999999999999999999' is out of range; give a whole number from 0 to 1000"},
      {"abc", "'abc' is not a number; give a whole number from 0 to 1000"},
      {"", "'' is not a number; give a whole number from 0 to 1000"},
      {"12abc", "'12abc' is not a number"},
      {"nan", "'nan' is not a number"},
      {"1.5", "'1.5' is not a whole number; give a whole number from 0 to 1000"},
      {"1e3", "'1e3' is not a whole number"},
      {" 5", "is not a number"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    const std::string said = checkWholeNumber(c.text, 0, 1000);
    // Accepted rows need their own branch: find("") succeeds on every string, so the search below
    // would pass whatever was said.
    if (*c.says == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

// The large bound must appear in full digits, not as 4.29497e+09, and a negative lower bound is
// itself accepted.
TEST(WholeNumberOption, BoundsAreWrittenOutPlainly) {
  EXPECT_EQ(checkWholeNumber("x", -5, 4294967295), "'x' is not a number; give a whole number from -5 to 4294967295");
  EXPECT_EQ(checkWholeNumber("-5", -5, 5), "");
  EXPECT_EQ(checkWholeNumber("-6", -5, 5), "'-6' is out of range; give a whole number from -5 to 5");
}

// Unlike whole numbers, exponents are welcome here: 2e-2 is 0.02 and fits. 1e999 overflows a
// double yet must be reported as out of range, not as infinite, and nan is called not finite where
// the whole number check says not a number.
TEST(DecimalNumberOption, FromATenThousandthToOne) {
  const NumberCase cases[] = {
      {"0.0001", ""},
      {"1", ""},
      {"0.02", ""},
      {"+0.5", ""},
      {"2e-2", ""},
      {"0", "'0' is out of range; give a number from 0.0001 to 1"},
      {"-0.01", "'-0.01' is out of range; give a number from 0.0001 to 1"},
      {"1.5", "'1.5' is out of range"},
      {"1e999", "'1e999' is out of range"},
      {"nan", "'nan' is not a finite number; give a number from 0.0001 to 1"},
      {"inf", "'inf' is not a finite number"},
      {"-inf", "'-inf' is not a finite number"},
      {"abc", "'abc' is not a number; give a number from 0.0001 to 1"},
      {"0.5s", "'0.5s' is not a number"},
      {"", "'' is not a number"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    const std::string said = checkDecimalNumber(c.text, 0.0001, 1.0);
    if (*c.says == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

// The parser puts the option's name before the sentence, so 70 against a limit of 60 reads "--n:
// '70' is out of range".
TEST(NumberOptionValidators, RunTheSameChecksInsideTheParser) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // empty: parsed
  };
  const Case cases[] = {
      {{"--n", "12"}, ""},
      {{"--n", "abc"}, "--n: 'abc' is not a number"},
      {{"--n", "70"}, "--n: '70' is out of range; give a whole number from 1 to 60"},
      {{"--d", "0.25"}, ""},
      {{"--d", "nan"}, "--d: 'nan' is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A new parser for each row, so no row sees options parsed by an earlier one.
    CLI::App app;
    int n = 0;
    double d = 0.0;
    app.add_option("--n", n)->check(wholeNumber(1, 60));
    app.add_option("--d", d)->check(decimalNumber(0.0, 0.5));
    std::vector<std::string> reversed(c.args.rbegin(), c.args.rend());  // CLI11 takes them last first
    // Stays empty unless parse throws, which is how an accepted row is recognised.
    std::string said;
    try {
      app.parse(reversed);
    } catch (const CLI::ParseError& e) {
      said = e.what();
    }
    if (*c.says == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace hw::app
