/*
 * Checks how input script text becomes events, run settings and per-frame values, and what message
 * comes back when it can't. The text goes through parse, or through load when it sits in a file,
 * and the Result tests false on failure, so tests assert on it before they read its script. Events
 * come out ordered by frame, while delta, screen, end and the header lines are read through their
 * own queries. The example test also ties the document to a data file, so the build has to define
 * HW_DOCS_DIR and HW_TEST_DATA_DIR as string literals.
 */
#include "platform/input/input_script.h"

#include "platform/input/key_codes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace hw::input {
namespace {

// Opens in binary mode so that the comparison with the document sees the bytes as stored. A file
// that can't be opened gives an empty string instead of an error, so callers have to check for
// emptiness themselves.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fenced block under "## Example" in the input script document.
std::string exampleBlockOfDoc() {
  const std::string doc = readFile(std::string(HW_DOCS_DIR) + "/input-script.md");
  const size_t section = doc.find("## Example");
  if (section == std::string::npos) return {};
  const size_t open = doc.find("```\n", section);
  if (open == std::string::npos) return {};
  // The opening fence with its newline is four characters, and starting after them keeps this
  // search from finding the same fence again. With open at 100 and close at 150 the block starts
  // at 104 and is 46 characters long.
  const size_t close = doc.find("```", open + 4);
  if (close == std::string::npos) return {};
  return doc.substr(open + 4, close - open - 4);
}

// Compares the document's block with the data file byte for byte, then checks the parsed events,
// so the published example is known to parse. An edit to the example has to be made in both
// places, and in the expected values below when it moves or changes an event.
TEST(InputScript, DocExampleIsTheExampleFile) {
  const std::string path = std::string(HW_TEST_DATA_DIR) + "/input/example.input";
  const std::string block = exampleBlockOfDoc();
  ASSERT_FALSE(block.empty()) << "docs/input-script.md has no example block";
  EXPECT_EQ(block, readFile(path)) << "keep the doc's example and " << path << " the same";

  InputScript::Result result = InputScript::load(path);
  ASSERT_TRUE(result) << result.error;
  const auto& events = result.script->events();
  // The checks below index up to events[10], so a wrong count has to end the test here.
  ASSERT_EQ(events.size(), 11u);
  EXPECT_EQ(result.script->lastFrame(), 80);

  EXPECT_EQ(events[0].frame, 0);
  EXPECT_EQ(events[0].command, InputScript::Command::SetAxis);
  EXPECT_EQ(events[0].axis, Axis::Vertical);
  EXPECT_FLOAT_EQ(events[0].value, 1.0f);

  EXPECT_EQ(events[1].command, InputScript::Command::Down);
  EXPECT_EQ(events[1].key, kLeftShift);
  EXPECT_EQ(events[2].command, InputScript::Command::Tap);
  EXPECT_EQ(events[2].key, kSpace);

  EXPECT_EQ(events[3].axis, Axis::MouseX);
  EXPECT_FLOAT_EQ(events[3].value, 2.5f);

  EXPECT_EQ(events[7].command, InputScript::Command::Pointer);
  EXPECT_EQ(events[7].pointerChange, InputScript::PointerChange::Press);
  EXPECT_FLOAT_EQ(events[7].x, 640.0f);
  EXPECT_FLOAT_EQ(events[7].y, 360.0f);
  // A pointer line without down or up gives Keep: it moves the pointer and leaves the button as it
  // was.
  EXPECT_EQ(events[8].pointerChange, InputScript::PointerChange::Keep);
  EXPECT_EQ(events[9].pointerChange, InputScript::PointerChange::Release);

  EXPECT_EQ(events[10].command, InputScript::Command::Click);
  EXPECT_EQ(events[10].target, "HUD/PauseButton");
  EXPECT_EQ(events[10].line, 13);
}

// The lines are out of order on purpose. Three of them share frame 10 and have to stay in the
// order written, so the sort by frame must be stable.
TEST(InputScript, SortsByFrameKeepingLineOrderWithinAFrame) {
  InputScript::Result result = InputScript::parse(
      "45 up K\n"
      "0 down K\n"
      "\t\n"
      "   # only a comment\n"
      "10 down W LeftShift\n"
      "10 click Menu/Start Button   # names may have spaces\n"
      "10 axis Horizontal -1\n",
      "order.input");
  ASSERT_TRUE(result) << result.error;
  const auto& e = result.script->events();
  // Five lines carry commands, but a down line gives one event for each key it names, so W and
  // LeftShift make the sixth. The blank line and the comment line add none.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].frame, 0);
  EXPECT_EQ(e[1].key, kW);
  EXPECT_EQ(e[2].key, kLeftShift);
  // The name keeps its inner space, while the trailing comment and the spaces before it are cut
  // off.
  EXPECT_EQ(e[3].target, "Menu/Start Button");
  EXPECT_FLOAT_EQ(e[4].value, -1.0f);
  EXPECT_EQ(e[5].frame, 45);
  EXPECT_EQ(e[5].command, InputScript::Command::Up);
  EXPECT_EQ(e[5].line, 1);
}

// A text without commands is valid, not an error. Its last frame is -1, one before the first
// possible frame, so it can't be mistaken for a script that ends on frame 0.
TEST(InputScript, EmptyTextIsAnEmptyScript) {
  InputScript::Result result = InputScript::parse("# nothing\n\n", "empty.input");
  ASSERT_TRUE(result) << result.error;
  EXPECT_TRUE(result.script->events().empty());
  EXPECT_EQ(result.script->lastFrame(), -1);
}

// One faulty script line and the whole message it must give. The comparison is exact, so rewording
// a message in the parser means changing it here too.
struct BadLine {
  const char* text;
  const char* error;
};

TEST(InputScript, BadLinesNameFileAndLine) {
  // Several cases sit at the edge of a rule: delta 0 is out while anything just above it is in, a
  // screen width of 0 is one below the smallest, and nan is refused although it is a
  // floating-point value. MouseX is the name in the code, but a script has to write Mouse X.
  const BadLine cases[] = {
      {"0 press K", "bad.input:2: unknown command 'press'; the commands are down, up, tap, axis, click, pointer, "
                     "focus, delta, screen, end"},
      {"x down K", "bad.input:2: expects a frame number (0 or more) first, got 'x'"},
      {"-1 down K", "bad.input:2: expects a frame number (0 or more) first, got '-1'"},
      {"1.5 down K", "bad.input:2: expects a frame number (0 or more) first, got '1.5'"},
      {"12", "bad.input:2: expects a command after the frame number (down, up, tap, axis, click, pointer, focus, "
             "delta, screen, end)"},
      {"0 down", "bad.input:2: 'down' expects a key name; write a character (K, 2), a name (Space, "
                 "LeftShift, Mouse0, F11) or a code (304)"},
      {"0 up Shift", "bad.input:2: unknown key 'Shift'; write a character (K, 2), a name (Space, "
                     "LeftShift, Mouse0, F11) or a code (304)"},
      {"0 tap 999", "bad.input:2: unknown key '999'; write a character (K, 2), a name (Space, LeftShift, "
                    "Mouse0, F11) or a code (304)"},
      {"0 axis Horizontal", "bad.input:2: 'axis' expects an axis name and a value, e.g. 'axis Horizontal 1'"},
      {"0 axis Horizontal fast", "bad.input:2: 'axis' expects a number, got 'fast'"},
      {"0 axis Horizontal nan", "bad.input:2: 'axis' expects a number, got 'nan'"},
      {"0 axis Vertical 1.5", "bad.input:2: axis 'Vertical' expects a value from -1 to 1, got '1.5'"},
      {"0 axis MouseX 1", "bad.input:2: unknown axis 'MouseX'; the axes are Horizontal, Vertical, Mouse X, Mouse Y"},
      {"0 click", "bad.input:2: 'click' expects the clicked object's name, e.g. 'click HUD/PauseButton'"},
      {"0 pointer 10", "bad.input:2: 'pointer' expects x y in screen pixels and optionally down or up, e.g. "
                       "'pointer 640 360 down'"},
      {"0 pointer 10 y", "bad.input:2: 'pointer' expects a number, got 'y'"},
      {"0 pointer 10 20 pressed", "bad.input:2: 'pointer' expects down or up after x y, got 'pressed'"},
      {"0 focus", "bad.input:2: 'focus' expects lost or gained, e.g. 'focus lost'"},
      {"0 delta 0", "bad.input:2: 'delta' expects the frame's length in seconds, more than 0 and at most 1, e.g. "
                    "'delta 0.016667'"},
      {"0 delta -0.1", "bad.input:2: 'delta' expects the frame's length in seconds, more than 0 and at most 1, e.g. "
                       "'delta 0.016667'"},
      {"0 delta 1.5", "bad.input:2: 'delta' expects the frame's length in seconds, more than 0 and at most 1, e.g. "
                      "'delta 0.016667'"},
      {"0 screen 0 720", "bad.input:2: 'screen' expects a width and a height in pixels, 1 to 16384, e.g. 'screen 1280 720'"},
      {"4 end now", "bad.input:2: 'end' takes nothing after it"},
      {"seed -3", "bad.input:2: 'seed' expects a whole number from 0 to 4294967295, got '-3'"},
      {"scene", "bad.input:2: 'scene' expects one value, e.g. 'scene ...'"},
  };
  for (const BadLine& c : cases) {
    const std::string text = std::string("0 down K  # a good first line\n") + c.text + "\n5 up K\n";
    InputScript::Result result = InputScript::parse(text, "bad.input");
    EXPECT_FALSE(result) << c.text;
    EXPECT_EQ(result.error, c.error) << c.text;
  }
}

// A bad token is echoed cut to a readable length: a 5 MB line must not become 5 MB of message.
TEST(InputScript, AnErrorEchoesAtMostAShortPieceOfTheBadToken) {
  // 5 shifted left by 20 bits is 5 * 1048576 = 5242880, the length the message has to state.
  const std::string huge(5u << 20, 'q');
  // The long token stands in turn as command, key name, frame number and axis value, so each of
  // these error paths has to shorten what it echoes.
  for (const std::string& line : {"0 " + huge + " K", "0 down " + huge, huge + " down K", "0 axis Mouse X " + huge}) {
    InputScript::Result result = InputScript::parse(line, "huge.input");
    ASSERT_FALSE(result);
    // The failure text is cut as well, or a failing check would itself print megabytes.
    EXPECT_LT(result.error.size(), 300u) << result.error.substr(0, 300);
    EXPECT_NE(result.error.find("qqqq...' (5242880 characters)"), std::string::npos) << result.error.substr(0, 300);
  }
}

// A recording's header and frame lengths: the run settings, a length that holds until the
// next, the screen, the end.
TEST(InputScript, RecordingLinesGiveTheRunItsSettingsLengthsAndEnd) {
  InputScript::Result result = InputScript::parse(
      "seed 42\nclock 2024-03-06T10:00:00+08:00\nscene Gameplay\n"
      "0 delta 0.016667\n0 screen 1280 720\n5 delta 0.1\n9 screen 800 480\n3 focus lost\n4 focus gained\n12 end\n",
      "rec.input");
  ASSERT_TRUE(result) << result.error;
  const InputScript& s = *result.script;
  EXPECT_EQ(s.settings().seed, 42u);
  EXPECT_EQ(s.settings().scene, "Gameplay");
  EXPECT_EQ(s.settings().clock, "2024-03-06T10:00:00+08:00");
  // The rows sit on both sides of each change: frame 4 still has the length set at 0 and frame 5
  // is the first with 0.1. Frame 100 lies past the end at 12 and still gets the last values.
  const struct {
    long long frame;
    float delta;
    int width;
  } rows[] = {{0, 0.016667f, 1280}, {4, 0.016667f, 1280}, {5, 0.1f, 1280}, {9, 0.1f, 800}, {100, 0.1f, 800}};
  for (const auto& r : rows) {
    EXPECT_EQ(s.deltaAt(r.frame), r.delta) << r.frame;
    // screenAt gives an optional, so it has to be checked before the next line reads through it.
    ASSERT_TRUE(s.screenAt(r.frame)) << r.frame;
    EXPECT_EQ(s.screenAt(r.frame)->first, r.width) << r.frame;
  }
  EXPECT_EQ(s.endFrame(), 12);
  ASSERT_EQ(s.events().size(), 2u) << "only the focus lines are input events";
  EXPECT_EQ(s.events()[0].command, InputScript::Command::Focus);
  EXPECT_FALSE(InputScript::parse("0 down K\n", "plain.input").script->deltaAt(0)) << "a plain script gives none";
}

// Look axes take values beyond 1, here -12, whereas Vertical 1.5 is refused among the bad lines. A
// leading plus sign is allowed, and so is a pointer at 0 0.
TEST(InputScript, AcceptsSignedAndUnlimitedLookValues) {
  InputScript::Result result =
      InputScript::parse("0 axis Horizontal +0.5\n0 axis Mouse Y -12\n3 pointer 0 0\n", "look.input");
  ASSERT_TRUE(result) << result.error;
  EXPECT_FLOAT_EQ(result.script->events()[0].value, 0.5f);
  EXPECT_EQ(result.script->events()[1].axis, Axis::MouseY);
  EXPECT_FLOAT_EQ(result.script->events()[1].value, -12.0f);
}

TEST(InputScript, LoadReportsMissingFileAndDirectory) {
  const std::string missing = std::string(HW_TEST_DATA_DIR) + "/input/no-such.input";
  InputScript::Result result = InputScript::load(missing);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, missing + ": no such input script; check the path");

  // A directory exists, so the missing-file message would mislead. Reading it as empty text would
  // be worse, since empty text parses as a valid script.
  const std::string dir = std::string(HW_TEST_DATA_DIR) + "/input";
  result = InputScript::load(dir);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, dir + ": not a file; give the path of an input script");
}

}  // namespace
}  // namespace hw::input
