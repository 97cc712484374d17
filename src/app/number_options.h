#pragma once
// Number options of the command line: a word that is not a number, and a number outside what
// the game can use, are told apart in one plain sentence with the range written out.

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace hw::app {

/// Empty when `text` is a whole number from `min` to `max`, else what is wrong with it.
std::string checkWholeNumber(std::string_view text, long long min, long long max);
/// Empty when `text` is a finite decimal number from `min` to `max`, else what is wrong with it.
std::string checkDecimalNumber(std::string_view text, double min, double max);

/// Empty when `text` is a finite number more than 0 and at most `max`, else what is wrong with it.
std::string checkPositiveSeconds(std::string_view text, double max);
/// At most `max` characters of `text`, with "..." where it was cut, for echoing input back.
std::string shortened(std::string_view text, size_t max = 40);

/// The checks above as validators of a CLI11 option (they run on the text before conversion).
CLI::Validator wholeNumber(long long min, long long max);
CLI::Validator decimalNumber(double min, double max);
CLI::Validator positiveSeconds(double max);

}  // namespace hw::app
