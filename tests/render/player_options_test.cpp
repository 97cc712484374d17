// The player's options file: defaults, values read back, bad values refused one by one, a
// damaged file kept aside on save, and the key map.
#include "render/player_options.h"

#include "platform/input/key_codes.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace hw::render {
namespace {

using hw::testing::TempDir;


// Parent folders come first because an ofstream does not create them and would write nothing
// without an error. The stream is a temporary, so it is flushed and closed at the end of its
// statement, and a loadOptions call right after sees the whole text. Writing again to the same
// path replaces the old content, which the loops below rely on.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A file that is not there is an ordinary case, kept apart from a damaged one: no problem is
// reported and the damaged flag stays false.
TEST(PlayerOptionsFile, MissingFileGivesTheDefaults) {
  TempDir dir("hornwild-options");
  const LoadedOptions l = loadOptions(dir / "none.json");
  EXPECT_TRUE(l.problems.empty());
  EXPECT_FALSE(l.damaged);
  EXPECT_EQ(l.options.fpsCap, 60);
  EXPECT_EQ(l.options.quality, Quality::Medium);
  EXPECT_FALSE(l.options.touchControls) << "a desktop waits for a touch before it shows the controls";
  EXPECT_FLOAT_EQ(l.options.musicVolume, 1.0f);
  // Entry 0 of the key array belongs to Rope; the key map cases below move Rope by writing to it.
  EXPECT_EQ(l.options.keys[0], input::kK);
}

// The values that have a known default are set to something else, such as 144 for a cap of 60 and
// F for K on Rope, so a field that was never written or never read shows up as a mismatch. The
// "cfg" folder is not made here, so saving has to create it. The chosen keys must not clash with
// another action's key, or the load would report a problem.
TEST(PlayerOptionsFile, SavedOptionsReadBack) {
  TempDir dir("hornwild-options");
  PlayerOptions o;
  o.musicVolume = 0.25f;
  o.effectsVolume = 0.5f;
  o.fullscreen = true;
  o.fpsCap = 144;
  o.quality = Quality::High;
  o.timeOfDay = look::TimeOfDay::Evening;
  o.touchControls = true;
  o.keys[0] = input::kF;
  o.keys[5] = input::kRightShift;
  std::string error;
  ASSERT_TRUE(saveOptions(dir / "cfg" / "options.json", o, false, error)) << error;
  const LoadedOptions l = loadOptions(dir / "cfg" / "options.json");
  EXPECT_TRUE(l.problems.empty());
  EXPECT_FLOAT_EQ(l.options.musicVolume, 0.25f);
  EXPECT_FLOAT_EQ(l.options.effectsVolume, 0.5f);
  EXPECT_TRUE(l.options.fullscreen);
  EXPECT_EQ(l.options.fpsCap, 144);
  EXPECT_EQ(l.options.quality, Quality::High);
  EXPECT_EQ(l.options.timeOfDay, look::TimeOfDay::Evening);
  EXPECT_TRUE(l.options.touchControls);
  EXPECT_EQ(l.options.keys, o.keys);
}

// One options file with a single bad value. `name` becomes the test's suffix, so it must be unique
// and hold only letters, digits and underscores; `says` is a part of the message that must appear,
// not the whole of it.
struct BadCase {
  const char* name;
  const char* json;
  const char* says;
};

class PlayerOptionsBadValues : public ::testing::TestWithParam<BadCase> {};

// Each case puts one bad value beside a good effectsVolume of 0.5. For an fpsCap of 241 the load
// must give exactly one problem, naming both the setting and the file, leave the cap at its
// default and still read 0.5.
TEST_P(PlayerOptionsBadValues, AreNamedAndKeepTheirDefaultWhileTheRestLoads) {
  TempDir dir("hornwild-options");
  write(dir / "options.json", GetParam().json);
  const LoadedOptions l = loadOptions(dir / "options.json");
  // This has to stop the test on a wrong count, since the next lines index the first problem and
  // an empty list has none.
  ASSERT_EQ(l.problems.size(), 1u);
  EXPECT_NE(l.problems[0].find(GetParam().says), std::string::npos) << l.problems[0];
  EXPECT_NE(l.problems[0].find((dir / "options.json").string()), std::string::npos);
  EXPECT_FLOAT_EQ(l.options.effectsVolume, 0.5f) << "the good value next to it still loads";
  // All four settings are compared in each case, though a case spoils one at most, so a bad value
  // that disturbs a neighbouring setting is noticed too.
  const PlayerOptions defaults;
  EXPECT_EQ(l.options.fpsCap, defaults.fpsCap);
  EXPECT_EQ(l.options.quality, defaults.quality);
  EXPECT_EQ(l.options.timeOfDay, look::TimeOfDay::Day);
  EXPECT_FLOAT_EQ(l.options.musicVolume, defaults.musicVolume);
}

// The caps 29 and 241 lie one step outside the accepted 30 to 240, and 59.5 lies inside but is not
// whole. "High" is refused because names are matched by case. In shared_key, Space is a valid key
// by itself; the problem is that another action already holds it.
INSTANTIATE_TEST_SUITE_P(
    Values, PlayerOptionsBadValues,
    ::testing::Values(BadCase{"volume_high", R"({"musicVolume": 1.5, "effectsVolume": 0.5})", "'musicVolume' expects"},
                      BadCase{"volume_text", R"({"musicVolume": "loud", "effectsVolume": 0.5})", "'musicVolume' expects"},
                      BadCase{"fps_low", R"({"fpsCap": 29, "effectsVolume": 0.5})", "'fpsCap' expects"},
                      BadCase{"fps_high", R"({"fpsCap": 241, "effectsVolume": 0.5})", "'fpsCap' expects"},
                      BadCase{"fps_fraction", R"({"fpsCap": 59.5, "effectsVolume": 0.5})", "'fpsCap' expects"},
                      BadCase{"quality_unknown", R"({"quality": "ultra", "effectsVolume": 0.5})",
                              "'quality' expects \"low\", \"medium\" or \"high\"; using medium"},
                      BadCase{"quality_number", R"({"quality": 2, "effectsVolume": 0.5})", "'quality' expects"},
                      BadCase{"quality_case", R"({"quality": "High", "effectsVolume": 0.5})", "'quality' expects"},
                      BadCase{"time_unknown", R"({"timeOfDay": "night", "effectsVolume": 0.5})",
                              "'timeOfDay' expects \"day\" or \"evening\"; using day"},
                      BadCase{"time_bool", R"({"timeOfDay": true, "effectsVolume": 0.5})", "'timeOfDay' expects"},
                      BadCase{"touch_text", R"({"touchControls": "yes", "effectsVolume": 0.5})", "'touchControls' expects true or false"},
                      BadCase{"unknown_action", R"({"keys": {"Fly": "F"}, "effectsVolume": 0.5})", "unknown action 'Fly'"},
                      BadCase{"bad_key", R"({"keys": {"Rope": "NoSuchKey"}, "effectsVolume": 0.5})", "'Rope' expects a key"},
                      BadCase{"shared_key", R"({"keys": {"Rope": "Space"}, "effectsVolume": 0.5})", "share the key"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both ends of each range count as valid. The two volumes sit at opposite ends in each text, so
// swapping them would fail. The ends are written as 0 and 1, so the loader must take JSON whole
// numbers for a volume as well as fractions.
TEST(PlayerOptionsFile, RangeEndsAreAccepted) {
  TempDir dir("hornwild-options");
  for (const char* json : {R"({"fpsCap": 30, "musicVolume": 0, "effectsVolume": 1})",
                           R"({"fpsCap": 240, "musicVolume": 1, "effectsVolume": 0})"}) {
    write(dir / "options.json", json);
    const LoadedOptions l = loadOptions(dir / "options.json");
    EXPECT_TRUE(l.problems.empty()) << json << ": " << (l.problems.empty() ? "" : l.problems[0]);
    const auto doc = nlohmann::json::parse(json);
    EXPECT_EQ(l.options.fpsCap, doc["fpsCap"].get<int>());
    EXPECT_FLOAT_EQ(l.options.musicVolume, doc["musicVolume"].get<float>());
    EXPECT_FLOAT_EQ(l.options.effectsVolume, doc["effectsVolume"].get<float>());
  }
}

// Reading and writing are checked separately against the quality's name. A save followed by a load
// would also pass if both sides agreed on some other spelling.
TEST(PlayerOptionsFile, EachQualityReadsBackByItsName) {
  TempDir dir("hornwild-options");
  for (const Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
    write(dir / "options.json", std::string(R"({"quality": ")") + std::string(qualityName(q)) + "\"}");
    const LoadedOptions l = loadOptions(dir / "options.json");
    EXPECT_TRUE(l.problems.empty()) << qualityName(q);
    EXPECT_EQ(l.options.quality, q);
    PlayerOptions o;
    o.quality = q;
    std::string error;
    ASSERT_TRUE(saveOptions(dir / "saved.json", o, false, error)) << error;
    std::ifstream in(dir / "saved.json");
    EXPECT_EQ(nlohmann::json::parse(in)["quality"], std::string(qualityName(q)));
  }
}

// The flag from the load is handed on to the save, which is what makes it keep the old bytes under
// the added ".damaged" ending. The original path then holds a fresh file that loads as undamaged.
TEST(PlayerOptionsFile, DamagedFileIsKeptAsideWhenSaved) {
  TempDir dir("hornwild-options");
  write(dir / "options.json", "{not json");
  const LoadedOptions l = loadOptions(dir / "options.json");
  EXPECT_TRUE(l.damaged);
  ASSERT_EQ(l.problems.size(), 1u);
  std::string error;
  ASSERT_TRUE(saveOptions(dir / "options.json", l.options, l.damaged, error)) << error;
  std::ifstream aside(dir / "options.json.damaged");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{not json");
  EXPECT_FALSE(loadOptions(dir / "options.json").damaged);
}

TEST(PlayerOptionsFile, DefaultFileFollowsXdgConfigHome) {
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // The text is copied at once because a later setenv may invalidate the pointer from getenv.
  // After this, `before` serves only to tell an unset variable from an empty one.
  const std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", "/tmp/hw-config", 1);
  EXPECT_EQ(defaultOptionsFile(), std::filesystem::path("/tmp/hw-config/hornwild/options.json"));
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(defaultOptionsFile().filename(), "options.json");
  EXPECT_EQ(defaultOptionsFile().parent_path().parent_path().filename(), ".config");
  // The environment is shared by the whole process, so the variable goes back to its earlier state
  // for the tests that run later. The checks above are all EXPECT, so a failing one still reaches
  // this.
  if (before) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

struct MapCase {
  const char* name;
  int ropeKey;   // Rope moved to this key
  int pressed;
  int game;      // what the game reads
};

class KeyMap : public ::testing::TestWithParam<MapCase> {};

// With Rope moved to F, pressing F gives K, the key the game reads for Rope. Pressing K then gives
// -1, meaning no key, so the old binding does not linger.
TEST_P(KeyMap, PressedKeysTurnIntoTheGamesKeys) {
  PlayerOptions o;
  o.keys[0] = GetParam().ropeKey;
  EXPECT_EQ(o.gameKeyFor(GetParam().pressed), GetParam().game);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyMap,
                         ::testing::Values(MapCase{"default_rope", input::kK, input::kK, input::kK},
                                           MapCase{"moved_rope", input::kF, input::kF, input::kK},
                                           MapCase{"old_rope_key_idle", input::kF, input::kK, -1},
                                           MapCase{"movement_untouched", input::kF, input::kW, input::kW},
                                           MapCase{"other_action", input::kF, input::kSpace, input::kSpace}),
                         [](const auto& info) { return std::string(info.param.name); });

// The inner loop starts after i, so each pair is compared once and no action is compared with
// itself. Two actions on one default key would leave a press ambiguous.
TEST(KeyActions, NoTwoActionsShareADefaultKeyOrAGameKey) {
  const auto& actions = keyActions();
  for (size_t i = 0; i < actions.size(); ++i)
    for (size_t j = i + 1; j < actions.size(); ++j) {
      EXPECT_NE(actions[i].defaultKey, actions[j].defaultKey) << actions[i].name << " and " << actions[j].name;
      EXPECT_NE(actions[i].gameKey, actions[j].gameKey) << actions[i].name << " and " << actions[j].name;
    }
  // Every default key reaches its own action, so the controls list tells the truth.
  const PlayerOptions defaults;
  for (const KeyAction& a : actions) EXPECT_EQ(defaults.gameKeyFor(a.defaultKey), a.gameKey) << a.name;
}

struct ControlsRow {
  const char* action;
  int key;       // the key the controls list names for it
  int gameKey;   // what the behaviour behind it reads
};

// The map is applied once per press: V gives T, and that T is not turned into P in a second step.
TEST(KeyActions, TheListedKeysDriveTheActionsTheControlsListNames) {
  // T clears the police (the HUD reads P for it); the camera's shoulder switch, which reads
  // T, is on V; a press of P itself does nothing, so T is the only way to it.
  const ControlsRow rows[] = {
      {"ClearPolice", input::kT, input::kP},
      {"Shoulder", input::kV, input::kT},
      {"Rope", input::kK, input::kK},
  };
  const PlayerOptions defaults;
  for (const ControlsRow& row : rows) {
    // The pointer is used after the search loop ends, so keyActions must hand out a list that
    // outlives the loop, not a temporary copy.
    const KeyAction* found = nullptr;
    for (const KeyAction& a : keyActions())
      if (a.name == row.action) found = &a;
    ASSERT_NE(found, nullptr) << row.action;
    EXPECT_EQ(found->defaultKey, row.key) << row.action;
    EXPECT_EQ(defaults.gameKeyFor(row.key), row.gameKey) << row.action;
  }
  EXPECT_EQ(defaults.gameKeyFor(input::kP), -1);
}

}  // namespace
}  // namespace hw::render
