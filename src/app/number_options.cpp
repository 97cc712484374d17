/*
 * Judges numbers from the command line while they are still text and words the complaint when one
 * does not fit. Each check parses with std::from_chars and returns an empty string to accept, or a
 * message that quotes the text and names the allowed range. The functions at the end wrap the
 * checks as CLI11 validators, for which a non-empty result is a failure. The checks leave the text
 * unchanged and share no state.
 */
#include "app/number_options.h"

#include "app/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace hw::app {

namespace {

// A value whose fixed form needs more than 32 characters, such as 1e40, comes back as "?".
std::string plain(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);  // 0.0001, not 1e-04
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  return out.append(1, '\'').append(text).append(1, '\'');
}

}  // namespace

// With limits 10 and 1000, "60" passes, "5" is out of range, "2.5" is not a whole number and "abc"
// is not a number.
std::string checkWholeNumber(std::string_view text, long long min, long long max) {
  const std::string range = "give a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  const std::string_view digits = withoutPlus(text);
  long long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = end == digits.data() + digits.size();
  // On overflow from_chars still moves past all the digits, so a 30-digit number is called out of
  // range, while one with letters after it goes on to the next test.
  if (ec == std::errc::result_out_of_range && whole) return quoted(text) + " is out of range; " + range;
  if (ec != std::errc() || !whole) {
    // This second reading only picks the wording: "2.5" and "1e3" are numbers but not whole ones.
    double decimal = 0.0;
    auto [dEnd, dEc] = std::from_chars(digits.data(), digits.data() + digits.size(), decimal);
    const bool isNumber = !digits.empty() && dEnd == digits.data() + digits.size() &&
                          dEc != std::errc::invalid_argument && !std::isnan(decimal);
    return quoted(text) + (isNumber ? " is not a whole number; " : " is not a number; ") + range;
  }
  if (value < min || value > max) return quoted(text) + " is out of range; " + range;
  return {};
}

std::string checkDecimalNumber(std::string_view text, double min, double max) {
  const std::string range = "give a number from " + plain(min) + " to " + plain(max);
  const std::string_view digits = withoutPlus(text);
  double value = 0.0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = !digits.empty() && end == digits.data() + digits.size();
  if (ec == std::errc::invalid_argument || !whole) return quoted(text) + " is not a number; " + range;
  // from_chars reads "inf" and "nan" without an error, and a NaN would slip through the range test
  // below because its comparisons are all false.
  if (ec == std::errc() && !std::isfinite(value)) return quoted(text) + " is not a finite number; " + range;
  if (ec == std::errc::result_out_of_range || value < min || value > max)
    return quoted(text) + " is out of range; " + range;
  return {};
}

// Zero is excluded and max included: with max 1, "0" and "1.5" are refused and "1" passes.
std::string checkPositiveSeconds(std::string_view text, double max) {
  const std::string range = "give a number of seconds more than 0 and at most " + plain(max);
  const std::string shown = shortened(text);
  const std::string_view digits = withoutPlus(text);
  double value = 0.0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool whole = !digits.empty() && end == digits.data() + digits.size();
  if (ec == std::errc::invalid_argument || !whole) return quoted(std::string_view(shown)) + " is not a number; " + range;
  if (ec == std::errc() && !std::isfinite(value)) return quoted(text) + " is not a finite number; " + range;
  // Frame times are kept as floats, and a value such as 1e-40 would lose precision or vanish
  // there. It gets its own message because it does lie inside the stated range.
  if (value > 0.0 && value < static_cast<double>(std::numeric_limits<float>::min()))
    return quoted(std::string_view(shown)) + " is too short for the game's clock (seconds in floats); " + range;
  if (ec == std::errc::result_out_of_range || value <= 0.0 || value > max)
    return quoted(std::string_view(shown)) + " is out of range; " + range;
  return {};
}

// The limit counts bytes without the dots: 250 bytes cut at 200 give 203.
std::string shortened(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  return std::string(text.substr(0, max)) + "...";
}

// The limit is captured by value because the validator outlives this call. The round bracket in
// the help text marks 0 as excluded.
CLI::Validator positiveSeconds(double max) {
  return CLI::Validator([max](std::string& text) { return checkPositiveSeconds(text, max); },
                        "(0 - " + plain(max) + "]");
}

CLI::Validator wholeNumber(long long min, long long max) {
  return CLI::Validator([min, max](std::string& text) { return checkWholeNumber(text, min, max); },
                        "[" + std::to_string(min) + " - " + std::to_string(max) + "]");
}

CLI::Validator decimalNumber(double min, double max) {
  return CLI::Validator([min, max](std::string& text) { return checkDecimalNumber(text, min, max); },
                        "[" + plain(min) + " - " + plain(max) + "]");
}

}  // namespace hw::app
