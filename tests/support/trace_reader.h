#pragma once
// The one reader of a run's JSON-lines trace (app --trace, a runtime's trace file): every line
// an event object with at least "event", "frame" and "time".

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hw::testing {

/// The events of a trace file in order; a line that does not parse fails the test that reads it.
inline std::vector<nlohmann::json> readTrace(const std::filesystem::path& file) {
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(e.is_discarded()) << file.string() << ": not JSON: " << line;
    if (!e.is_discarded()) events.push_back(std::move(e));
  }
  return events;
}

/// The events named `event` whose `field` (when one is named) equals `value`.
inline std::vector<nlohmann::json> eventsWhere(const std::vector<nlohmann::json>& events, std::string_view event,
                                               std::string_view field = {}, const nlohmann::json& value = nullptr) {
  std::vector<nlohmann::json> out;
  for (const nlohmann::json& e : events)
    if (e.value("event", "") == event && (field.empty() || (e.contains(field) && e[std::string(field)] == value)))
      out.push_back(e);
  return out;
}

}  // namespace hw::testing
