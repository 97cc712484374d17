/*
 * Reads, checks and writes the player's options as JSON, and turns a pressed key into the key code
 * the game reads. The table of actions ties this together: an action's position is its index into
 * PlayerOptions::keys, its name is its entry under 'keys' in the file, and its default key fills a
 * new PlayerOptions. Loading starts from the defaults and overwrites a value once it has passed
 * its check, so a bad entry adds a line to problems and leaves the default. The caller carries the
 * damaged flag from loading to saving, where it makes the old file be set aside.
 */
#include "render/player_options.h"

#include "platform/input/key_codes.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace hw::render {

// A new action needs an entry here and a larger kKeyActionCount. Too many entries do not compile,
// but too few would leave nameless ones with key code 0 at the end.
const std::array<KeyAction, kKeyActionCount>& keyActions() {
  // The camera's shoulder switch reads T, so its own key V is mapped onto T, and T, which the
  // controls list gives to clearing the police, onto the key the HUD reads for that (P).
  static const std::array<KeyAction, kKeyActionCount> actions{{
      {"Rope", "throw the rope (hold)", input::kK, input::kK},
      {"Jump", "jump", input::kSpace, input::kSpace},
      {"Hit", "attack", input::k2, input::k2},
      {"Drop", "let go of what the rope holds", input::k1, input::k1},
      {"Jet", "jet flight", input::kJ, input::kJ},
      {"Run", "run (hold)", input::kLeftShift, input::kLeftShift},
      {"Crouch", "crouch", input::kC, input::kC},
      {"ClearPolice", "clear the police", input::kP, input::kT},
      {"Shoulder", "switch the camera's shoulder", input::kT, input::kV},
  }};
  return actions;
}

PlayerOptions::PlayerOptions() {
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = keyActions()[i].defaultKey;
}

// Bound keys are searched before game keys because one code can be both. With the defaults, V
// gives T (shoulder), T gives P (clear the police), and P, to which no action is bound, falls to
// the second loop and gives -1.
int PlayerOptions::gameKeyFor(int physicalKey) const {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == physicalKey) return keyActions()[i].gameKey;
  // A key the game reads for some action, but to which no action is bound now, must not reach the
  // game, or the action would still answer to it: with Jump moved off Space, Space gives -1.
  for (size_t i = 0; i < keys.size(); ++i)
    if (keyActions()[i].gameKey == physicalKey) return -1;
  return physicalKey;
}

std::filesystem::path defaultOptionsFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe): read once at start
  std::filesystem::path base;
  // A relative path counts as unset, since the file would otherwise move with the working
  // directory.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    base = std::filesystem::path(home && *home ? home : ".") / ".config";
  }
  return base / "hornwild" / "options.json";
}

namespace {

void readVolume(const nlohmann::json& doc, const char* key, float& out, const std::string& where,
                std::vector<std::string>& problems) {
  if (!doc.contains(key)) return;
  const auto& v = doc[key];
  // The type test comes first because get<double>() throws on a value that is not a number. On
  // refusal out is untouched, so the message can print it as the value in use.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0 || v.get<double>() > 1.0) {
    problems.push_back(where + ": '" + key + "' expects a number from 0 to 1; using " + std::to_string(out));
    return;
  }
  out = v.get<float>();
}

}  // namespace

LoadedOptions loadOptions(const std::filesystem::path& file) {
  LoadedOptions out;
  std::ifstream in(file);
  if (!in) return out;
  const std::string where = file.string();
  // The false turns exceptions off: text that does not parse gives a discarded value, which
  // is_object() refuses along with valid JSON of another kind, such as an array.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object()) {
    out.damaged = true;
    out.problems.push_back(where + ": not a JSON object of options; using the defaults (saving keeps the file aside)");
    return out;
  }
  PlayerOptions& o = out.options;
  readVolume(doc, "musicVolume", o.musicVolume, where, out.problems);
  readVolume(doc, "effectsVolume", o.effectsVolume, where, out.problems);
  if (doc.contains("fullscreen")) {
    if (doc["fullscreen"].is_boolean()) o.fullscreen = doc["fullscreen"].get<bool>();
    else out.problems.push_back(where + ": 'fullscreen' expects true or false");
  }
  if (doc.contains("touchControls")) {
    if (doc["touchControls"].is_boolean()) o.touchControls = doc["touchControls"].get<bool>();
    else out.problems.push_back(where + ": 'touchControls' expects true or false");
  }
  if (doc.contains("fpsCap")) {
    const auto& v = doc["fpsCap"];
    // The range is checked as long long before the value is narrowed to int, so a huge number is
    // refused instead of wrapping into the range. 60.0 is refused too, as it parses as a float.
    if (v.is_number_integer() && v.get<long long>() >= PlayerOptions::kMinFps &&
        v.get<long long>() <= PlayerOptions::kMaxFps)
      o.fpsCap = v.get<int>();
    else
      out.problems.push_back(where + ": 'fpsCap' expects a whole number from " + std::to_string(PlayerOptions::kMinFps) +
                             " to " + std::to_string(PlayerOptions::kMaxFps) + "; using " + std::to_string(o.fpsCap));
  }
  if (doc.contains("quality")) {
    const auto& v = doc["quality"];
    const auto q = v.is_string() ? qualityFromName(v.get<std::string>()) : std::nullopt;
    if (q) o.quality = *q;
    else
      out.problems.push_back(where + ": 'quality' expects \"low\", \"medium\" or \"high\"; using " +
                             std::string(qualityName(o.quality)));
  }
  if (doc.contains("timeOfDay")) {
    const auto& v = doc["timeOfDay"];
    const auto t = v.is_string() ? look::timeOfDayFromName(v.get<std::string>()) : std::nullopt;
    if (t) o.timeOfDay = *t;
    else
      out.problems.push_back(where + ": 'timeOfDay' expects \"day\" or \"evening\"; using " +
                             std::string(look::timeOfDayName(o.timeOfDay)));
  }
  if (doc.contains("keys")) {
    const auto& keys = doc["keys"];
    if (!keys.is_object()) {
      out.problems.push_back(where + ": 'keys' expects an object of action names and keys");
      // Returning here skips nothing as long as 'keys' is the last entry read.
      return out;
    }
    const PlayerOptions defaults;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      // An index equal to the table's size means that no action has this name.
      size_t index = keyActions().size();
      for (size_t i = 0; i < keyActions().size(); ++i)
        if (keyActions()[i].name == it.key()) index = i;
      if (index == keyActions().size()) {
        out.problems.push_back(where + ": unknown action '" + it.key() + "' in 'keys'");
        continue;
      }
      const auto code = it->is_string() ? input::keyCodeFromName(it->get<std::string>()) : std::nullopt;
      if (!code) {
        out.problems.push_back(where + ": action '" + it.key() + "' expects a key name such as \"K\" or \"Space\"");
        continue;
      }
      o.keys[index] = *code;
    }
    // Two actions on one key would leave one unreachable: both go back to their defaults.
    for (size_t i = 0; i < o.keys.size(); ++i)
      for (size_t j = i + 1; j < o.keys.size(); ++j)
        if (o.keys[i] == o.keys[j]) {
          out.problems.push_back(where + ": '" + std::string(keyActions()[i].name) + "' and '" +
                                 std::string(keyActions()[j].name) + "' share the key " + input::keyName(o.keys[i]) +
                                 "; both keep their default keys");
          o.keys[i] = defaults.keys[i];
          o.keys[j] = defaults.keys[j];
        }
  }
  return out;
}

bool saveOptions(const std::filesystem::path& file, const PlayerOptions& o, bool damagedBefore, std::string& error) {
  std::error_code ec;
  // A folder that cannot be made is not reported here; it shows up as the failed write of the
  // temporary below.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (damagedBefore && std::filesystem::exists(file, ec)) {
    std::filesystem::rename(file, file.string() + ".damaged", ec);
    // Stops before anything is written, so a damaged file that could not be moved is not
    // overwritten.
    if (ec) {
      error = "cannot keep the damaged " + file.string() + " aside: " + ec.message();
      return false;
    }
  }
  nlohmann::json doc{{"musicVolume", o.musicVolume},
                     {"effectsVolume", o.effectsVolume},
                     {"fullscreen", o.fullscreen},
                     {"fpsCap", o.fpsCap},
                     {"quality", std::string(qualityName(o.quality))},
                     {"timeOfDay", std::string(look::timeOfDayName(o.timeOfDay))},
                     {"touchControls", o.touchControls}};
  nlohmann::json keys = nlohmann::json::object();
  for (size_t i = 0; i < o.keys.size(); ++i) keys[std::string(keyActions()[i].name)] = input::keyName(o.keys[i]);
  doc["keys"] = keys;
  // The temporary lies beside the real file, so the rename stays within one file system and can
  // replace the old file in one step.
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << doc.dump(2) << "\n";
    // Flushing brings a full disk or an unopened file to light while the old options are still in
    // place; the stream's destructor would report nothing.
    if (!out.flush()) {
      error = "cannot write " + temp.string();
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    error = "cannot replace " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace hw::render
