/*
 * Loads a scene's lane graph in stages, each stopping the load with a logged error: the content
 * name, opening the file, JSON syntax, value types and extents, then the graph's own parse. The
 * type checks run ahead of LaneGraph::parse() because that reads optional values in ways that
 * throw on a wrong type. The result is built in a local graph and moved into the member only when
 * every stage passed. Light queries then combine that graph with the behaviour's clock.
 */
#include "city/traffic_lanes.h"

#include "platform/scene/class_builder.h"

#include "platform/log/log.h"
#include "platform/resources/content_name.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_runtime.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <initializer_list>

namespace hw::city {

namespace {

enum class Kind { Number, Integer, List };

// Number also accepts integers, while Integer refuses a value written with a fraction, such as
// 1.0.
bool hasKind(const nlohmann::json& j, Kind kind) {
  switch (kind) {
    case Kind::Number: return j.is_number();
    case Kind::Integer: return j.is_number_integer();
    case Kind::List: return j.is_array();
  }
  return false;
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Number: return "a number";
    case Kind::Integer: return "an integer";
    case Kind::List: return "a list";
  }
  return "";
}

struct Expected {
  const char* key;
  Kind kind;
};

// The graph's reader takes a key of the wrong JSON type for a library exception; each key the
// file may hold is checked here first, so the message names the entry and the field.
std::string wrongType(const nlohmann::json& entry, const std::string& where, std::initializer_list<Expected> keys) {
  // An entry that is no object passes here, as do missing keys: LaneGraph::parse() decides about
  // those. A string offset in the second crossing gives "crossing 1: 'offset' expects a number,
  // not string".
  if (!entry.is_object()) return {};
  for (const Expected& e : keys) {
    auto it = entry.find(e.key);
    if (it != entry.end() && !hasKind(*it, e.kind))
      return where + "'" + e.key + "' expects " + kindName(e.kind) + ", not " + it->type_name();
  }
  return {};
}

// Cars are placed on the lanes: a point beyond the world's extent would put a body there.
std::string outsideTheWorld(const nlohmann::json& entry, const std::string& where,
                            std::initializer_list<const char*> keys) {
  // Handles a plain number and a list of numbers alike. Other types pass, since wrongType() or the
  // graph's reader reports them.
  if (!entry.is_object()) return {};
  for (const char* key : keys) {
    auto it = entry.find(key);
    if (it == entry.end()) continue;
    // Compared as a double, before the graph narrows it to float. The negated test also refuses
    // NaN, for which every comparison is false.
    if (it->is_number() && !(std::fabs(it->get<double>()) <= scene::SceneLoader::kWorldExtent))
      return where + "'" + key + "' is beyond 1e+06";
    if (!it->is_array()) continue;
    for (const nlohmann::json& v : *it)
      if (v.is_number() && !(std::fabs(v.get<double>()) <= scene::SceneLoader::kWorldExtent))
        return where + "'" + key + "' lies outside the world (each axis within ±1e+06 m)";
  }
  return {};
}

// Returns the first problem found, or an empty string when there is none. A 'crossings' or 'lanes'
// that is not a list is passed over here and reported by LaneGraph::parse().
std::string typeProblem(const nlohmann::json& j) {
  if (!j.is_object()) return {};
  std::string problem =
      wrongType(j, "", {{"greenSeconds", Kind::Number}, {"amberSeconds", Kind::Number}, {"stopLine", Kind::Number}});
  // Extents are looked at only once the types are right, so the type message comes first.
  if (problem.empty()) problem = outsideTheWorld(j, "", {"greenSeconds", "amberSeconds", "stopLine"});
  if (!problem.empty()) return problem;
  if (auto crossings = j.find("crossings"); crossings != j.end() && crossings->is_array())
    for (size_t i = 0; i < crossings->size(); ++i) {
      const std::string where = "crossing " + std::to_string(i) + ": ";
      problem = wrongType((*crossings)[i], where, {{"offset", Kind::Number}});
      if (problem.empty()) problem = outsideTheWorld((*crossings)[i], where, {"position", "offset"});
      if (!problem.empty()) return problem;
    }
  if (auto lanes = j.find("lanes"); lanes != j.end() && lanes->is_array())
    for (size_t i = 0; i < lanes->size(); ++i) {
      const std::string where = "lane " + std::to_string(i) + ": ";
      problem = wrongType((*lanes)[i], where, {{"crossing", Kind::Integer}, {"axis", Kind::Integer}, {"next", Kind::List}});
      if (problem.empty()) problem = outsideTheWorld((*lanes)[i], where, {"from", "to"});
      if (!problem.empty()) return problem;
    }
  return {};
}

}  // namespace

void TrafficLanes::describe(scene::ClassBuilder<TrafficLanes>& c) { c.field("file", &TrafficLanes::file); }

void TrafficLanes::onCreated() {
  // Leaves graph_ untouched, which lets setGraph() supply one instead.
  if (file.empty()) return;
  // A content name like every other one: no absolute path, no "..", so it stays in content/.
  if (!resources::isSafeContentName(file)) {
    log::error(
        "TrafficLanes on '{}': field 'file' '{}' is not a content name (letters, digits, ' _-.' and '/' between "
        "names, no '..'); the city has no traffic lanes",
        object().path(), file);
    return;
  }
  const auto path = runtime().contentDir() / "resources" / (file + ".json");
  std::ifstream in(path);
  if (!in) {
    log::error("TrafficLanes on '{}': cannot open {}; the city has no traffic lanes", object().path(), path.string());
    return;
  }
  // With exceptions off, a syntax error yields a discarded value. The message set next stands for
  // that case, and typeProblem() replaces it otherwise.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  std::string error = "not valid JSON";
  // A failed parse can leave some lanes behind, so it works on a local graph and graph_ never
  // holds half a file.
  LaneGraph g;
  bool ok = !j.is_discarded();
  if (ok) {
    error = typeProblem(j);
    ok = error.empty();
  }
  try {
    // The short circuit keeps an earlier message from being overwritten by a second reader.
    ok = ok && g.parse(j, error);
  } catch (const nlohmann::json::exception& e) {
    // A value the checks above do not foresee (a number out of an int's range, ...).
    error = std::string("a value has the wrong type or range: ") + e.what();
    ok = false;
  }
  if (!ok) {
    log::error("{}: {}; the city has no traffic lanes", path.string(), error);
    return;
  }
  graph_ = std::move(g);
}

LightColour TrafficLanes::light(int crossing, int axis) const {
  return graph_.light(crossing, axis, static_cast<float>(clock().time));
}

}  // namespace hw::city
