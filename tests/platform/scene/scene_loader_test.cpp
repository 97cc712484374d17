/*
 * Loads small scenes, mostly from JSON text, and checks the objects they build or the exact errors
 * they report. Most tests go through the runtime's loadSceneFromText and read lastLoadError()
 * after a refusal; a refused load must leave the current scene as it was. Templates run through
 * much of it: copies declared in any order, copies that form cycles or long chains, and copies
 * read from resource files. The limits on depth, numbers and listed errors are tested at and
 * beyond their edges. Tests that need files of their own build a content folder in a temporary
 * directory and start a separate runtime on it.
 */
#include "platform/scene/scene_loader.h"

#include "platform/log/log.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "support/platform_fixture.h"
#include "support/temp_dir.h"

#include <fstream>
#include <regex>
#include <sstream>


namespace hw::scene {
namespace {

// A component with a field for each kind of value the loader is tested on: numbers, a flag, text,
// a vector, and references to objects, a list of objects and another component.
class Door : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Door";
  static void describe(ClassBuilder<Door>& c) {
    // The order of these calls is the order in which the unknown-field message lists the fields.
    // Several tests compare that list word for word, so a new or moved field changes their
    // expected texts.
    c.field("speed", &Door::speed)
        .field("count", &Door::count)
        .field("open", &Door::open)
        .field("title", &Door::title)
        .field("offset", &Door::offset)
        .field("hinge", &Door::hinge)
        .field("frame", &Door::frame)
        .field("spares", &Door::spares)
        .field("twin", &Door::twin);
  }
  // The template tests write 3 to tell a copied value from this default.
  float speed = 1.5f;
  int count = 0;
  bool open = false;
  std::string title;
  math::Vec3 offset{0.0f};
  ObjectRef hinge;
  // Filled in the JSON as {"template": "Spare"}, so it points at a template to spawn from, where
  // hinge names an object by its path.
  ObjectRef frame;
  std::vector<ObjectRef> spares;
  // The JSON gives only an object's name; the reference resolves to the Door on that object.
  ComponentRef<Door> twin;
};

class SceneLoaderTest : public testing::PlatformFixture {
 protected:
  // Registered before a test body runs, as a scene naming an unregistered type is refused.
  SceneLoaderTest() { rt().classes().add<Door>(); }
};

TEST_F(SceneLoaderTest, LoadsObjectsFieldsReferencesAndTemplates) {
  // House refers to Shed, which comes later in the list, so references can only be resolved once
  // all the objects exist. Hinge is inactive and must still be found by its path.
  const char* text = R"({
    "camera": "House/Cam",
    "templates": [{"name": "Spare", "components": [{"type": "Door", "hinge": "Spare/Pin"}],
                   "children": [{"name": "Pin"}]}],
    "objects": [
      {"name": "House", "tag": "building", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Door", "speed": 2.5, "count": 7, "open": true, "title": "front",
                       "offset": [0, 1, 0], "hinge": "House/Hinge", "frame": {"template": "Spare"},
                       "spares": ["House", "Shed"], "twin": "Shed"}],
       "children": [{"name": "Hinge", "active": false}, {"name": "Cam"}]},
      {"name": "Shed", "components": [{"type": "Door", "enabled": false}]}
    ]})";
  ASSERT_TRUE(rt().loadSceneFromText(text, "test.json", "Test")) << rt().lastLoadError();
  SceneObject* house = rt().findByName("House");
  ASSERT_NE(house, nullptr);
  auto* d = house->component<Door>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(house->tag(), "building");
  EXPECT_FLOAT_EQ(d->speed, 2.5f);
  EXPECT_EQ(d->count, 7);
  EXPECT_TRUE(d->open);
  EXPECT_EQ(d->title, "front");
  EXPECT_EQ(d->hinge.get(), house->findChild("Hinge"));
  EXPECT_FALSE(d->hinge->activeSelf());
  EXPECT_EQ(d->spares.size(), 2u);
  EXPECT_EQ(d->twin.get(), rt().findByName("Shed")->component<Door>());
  EXPECT_FALSE(d->twin->enabled());
  EXPECT_EQ(rt().camera(), house->findChild("Cam"));
  ASSERT_TRUE(d->frame);
  EXPECT_TRUE(d->frame->isTemplate());
  // Spawning must point the copy's hinge at the copy's own Pin, not at the Pin inside the
  // template.
  SceneObject* copy = rt().spawn(*d->frame, {0, 0, 0}, math::kIdentity);
  EXPECT_EQ(copy->component<Door>()->hinge.get(), copy->findChild("Pin"));
}

struct BadScene {
  const char* text;
  const char* expected;  // a regular expression the message must match
};

class BadSceneTest : public SceneLoaderTest, public ::testing::WithParamInterface<BadScene> {};

// Loads a good scene first, so that there is something to lose: after the bad one fails, its
// object and its name must still be current.
TEST_P(BadSceneTest, NamesTheFileTheObjectAndTheProblemAndKeepsTheCurrentScene) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "Keep"}]})", "good.json", "Good"));
  EXPECT_FALSE(rt().loadSceneFromText(GetParam().text, "content/scenes/Bad.json", "Bad"));
  // regex_search matches anywhere in the message; the patterns that pin its start or end carry ^
  // or $ themselves.
  EXPECT_TRUE(std::regex_search(rt().lastLoadError(), std::regex(GetParam().expected))) << rt().lastLoadError();
  EXPECT_NE(rt().findByName("Keep"), nullptr);
  EXPECT_EQ(rt().sceneName(), "Good");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BadSceneTest,
    ::testing::Values(
        BadScene{"{\"objects\": [\n  {\"name\": \"A\",}\n]}", R"(^content/scenes/Bad\.json: not valid JSON at line 2)"},
        BadScene{R"({"objects": [{"name": "Goat", "children": [{"name": "neck",
                   "components": [{"type": "Door", "count": "one"}]}]}]})",
                 R"(^content/scenes/Bad\.json:2: object 'Goat/neck': component 'Door': field 'count' expects an integer$)"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Door", "count": 1.5}]}]})",
                 R"(object 'A': component 'Door': field 'count' expects an integer)"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Dor"}]}]})",
                 R"(object 'A': unknown component type 'Dor')"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Door", "sped": 1}]}]})",
                 R"(field 'sped'.*fields: speed, count)"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Door", "hinge": "A/Nope"}]}]})",
                 R"(object 'A': component 'Door': field 'hinge' no object 'A/Nope')"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Door", "twin": "A"}]}],
                     "extra": 1})",
                 R"(unknown top-level key 'extra')"},
        BadScene{R"({"objects": [{"name": "A", "position": [1, 2]}]})", R"(object 'A': 'position' expects a list of three numbers)"},
        BadScene{R"({"objects": [{"tag": "x"}]})", R"(object 0: every object needs a 'name')"},
        BadScene{R"({"objects": [{"name": "A", "from": "no/such/template"}]})", R"('from' names no template 'no/such/template')"},
        BadScene{R"([1, 2])", R"(expects an object with "objects")"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Door", "speed": 1e999}]}]})",
                 R"(^content/scenes/Bad\.json: at line 1, column \d+: field 'speed': the number 1e999 is out of range$)"},
        BadScene{R"({"objects": [{"name": "A", "components": [{"type": "Door", "speed": -1e39}]}]})",
                 R"(object 'A': component 'Door': field 'speed' expects a number between)"},
        BadScene{R"({"objects": [{"name": "A", "position": [1, 2, 1e39]}]})", R"(object 'A': 'position' expects a number between)"},
        BadScene{R"({"objects": [{"name": "A", "rotation": [0, "x", 0]}]})", R"(object 'A': 'rotation' expects a list of numbers)"},
        BadScene{R"({"templates": [{"name": "T", "children": [{"name": "c", "children": [{"name": "d", "from": "T"}]}]}],
                     "objects": []})",
                 R"(template 'T' contains a copy of itself \(T/c -> T\))"}));

// Splits a message into lines without their newlines; a final newline adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(SceneLoaderTest, AFileWithSeveralFaultsNamesEachWithItsLineAndFieldAndLoadsNothing) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({"objects": [{"name": "Keep"}]})", "good.json", "Good"));
  const std::string file = std::string(HW_TEST_DATA_DIR) + "/scenes/three_faults.json";
  // Empties the captured log, so that the lines found below come from this load.
  log::clearCaptured();
  EXPECT_FALSE(rt().loadSceneFile(file, "ThreeFaults"));

  // In the order of the file, though the position is found before the components' fields.
  const std::vector<std::string> expected{
      file + ": 3 errors",
      file + ":7: object 'Gate': component 'Door': field 'count' expects an integer",
      file + ":9: object 'Shed': component 'Door': unknown field 'sped' (fields: speed, count, open, title, offset, "
             "hinge, frame, spares, twin)",
      file + ":11: object 'Yard': 'position' expects a list of three numbers [x, y, z]"};
  EXPECT_EQ(lines(rt().lastLoadError()), expected);
  // The same lines must reach the log one by one, not only lastLoadError().
  for (const std::string& line : expected) EXPECT_TRUE(log::captured(line)) << line;

  EXPECT_EQ(rt().sceneName(), "Good");
  EXPECT_NE(rt().findByName("Keep"), nullptr);
  // Fine has no fault reported against it, yet it must not appear either: one bad object refuses
  // the whole file.
  for (const char* name : {"Gate", "Shed", "Yard", "Fine"}) EXPECT_EQ(rt().findByName(name), nullptr) << name;
}

// Writes five more faults than are listed, one object per line. The message should then be a head
// with the full count, the listed faults, and a tail with the number left out.
TEST_F(SceneLoaderTest, ManyFaultsAreListedUpToTheCapThenCounted) {
  const size_t faults = SceneLoader::kMaxListedErrors + 5;
  std::string text = "{\"objects\": [\n";
  for (size_t i = 0; i < faults; ++i)
    text += R"({"name": "O)" + std::to_string(i) + R"(", "scale": [1]})" + (i + 1 < faults ? ",\n" : "\n");
  text += "]}";
  EXPECT_FALSE(rt().loadSceneFromText(text, "many.json", "Many"));
  const std::vector<std::string> got = lines(rt().lastLoadError());
  // The two extra lines are the head and the tail.
  ASSERT_EQ(got.size(), SceneLoader::kMaxListedErrors + 2) << rt().lastLoadError();
  EXPECT_EQ(got.front(), "many.json: " + std::to_string(faults) + " errors");
  // rfind with position 0 can only match at the start, so this is a prefix test; the wording after
  // 'scale' is left open.
  for (size_t i = 0; i < SceneLoader::kMaxListedErrors; ++i)
    EXPECT_EQ(got[i + 1].rfind("many.json:" + std::to_string(i + 2) + ": object 'O" + std::to_string(i) + "': 'scale'", 0), 0u)
        << got[i + 1];
  EXPECT_EQ(got.back(), "... and 5 more");
}

// Compares whole messages, so a fault reported twice or an extra line fails the test. A lone fault
// stands by itself; two or more get a head line with their count.
TEST_F(SceneLoaderTest, EachFaultIsReportedOnceAndAtItsOwnLine) {
  struct Row {
    const char* text;
    const char* expected;  // the whole message
  };
  const Row rows[] = {
      // The template's hinge names an object built later, so its fields are read twice.
      {"{\"templates\": [{\"name\": \"T\", \"components\": [{\"type\": \"Door\",\n"
       "  \"count\": \"x\", \"hinge\": \"Later\"}]}],\n \"objects\": [{\"name\": \"Later\"}]}",
       "t.json:2: object 'T': component 'Door': field 'count' expects an integer"},
      // A repeated key: the reader keeps its last value, and so does the line.
      {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Door\",\n \"count\": [1, 2],\n"
       " \"count\": {\"deep\": [{\"x\": 1}]}}]}]}",
       "t.json:3: object 'A': component 'Door': field 'count' expects an integer"},
      // An object that cannot be made skips its subtree; its siblings are still read.
      {"{\"objects\": [{\"tag\": \"x\", \"children\": [{\"name\": \"c\", \"scale\": 1}]},\n"
       " {\"name\": \"B\", \"active\": 1}]}",
       "t.json: 2 errors\nt.json:1: object 0: every object needs a 'name'\n"
       "t.json:2: object 'B': 'active' expects true or false"},
      // Keys with escapes are matched to the tree as the reader decoded them.
      {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Door\", \"t\\u00efle\": 1,\n"
       " \"speed\": \"fast\"}]}]}",
       "t.json: 2 errors\nt.json:1: object 'A': component 'Door': unknown field 't\u00efle' (fields: speed, count, open, "
       "title, offset, hinge, frame, spares, twin)\nt.json:2: object 'A': component 'Door': field 'speed' expects a "
       "number"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(rt().loadSceneFromText(row.text, "t.json", "T")) << row.text;
    EXPECT_EQ(rt().lastLoadError(), row.expected) << row.text;
  }
}

// BigGate copies Gate and adds a Door of its own, so Back carries the values of a copy of a copy.
// Yard is named by a template but built after it.
TEST_F(SceneLoaderTest, CopiesOfTemplatesInTheSameFileTakeTheTemplatesValues) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({
    "templates": [
      {"name": "Gate", "components": [{"type": "Door", "speed": 3, "count": 4, "hinge": "Gate/Pin"}],
       "children": [{"name": "Pin"}]},
      {"name": "BigGate", "from": "Gate", "components": [{"type": "Door", "twin": "Yard"}]}],
    "objects": [
      {"name": "Yard", "components": [{"type": "Door"}]},
      {"name": "Front", "from": "Gate"},
      {"name": "Back", "from": "BigGate"}]})",
                                     "gates.json", "Gates"))
      << rt().lastLoadError();
  for (const char* name : {"Front", "Back"}) {
    SceneObject* o = rt().findByName(name);
    ASSERT_NE(o, nullptr) << name;
    // component<Door>() gives the first Door. On Back that is the one copied from Gate, which
    // comes before the one BigGate adds.
    Door* d = o->component<Door>();
    ASSERT_NE(d, nullptr) << name;
    EXPECT_FLOAT_EQ(d->speed, 3.0f) << name;
    EXPECT_EQ(d->count, 4) << name;
    // Each copy's hinge leads to its own Pin, though the template wrote it as "Gate/Pin".
    EXPECT_EQ(d->hinge.get(), o->findChild("Pin")) << name;
  }
  // A template field may name a scene object built after it: the load still succeeds.
  EXPECT_EQ(rt().findByName("Back")->componentsInChildren<Door>().size(), 2u);
}

// Builds a scene with a single branch of the given number of objects, each the only child of the
// one before. Depth 1 gives one object with an empty child list.
std::string nested(int depth) {
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

TEST_F(SceneLoaderTest, TreesDeeperThanTheLimitAreRefusedWithoutExhaustingTheStack) {
  // A tree exactly at the limit must load.
  ASSERT_TRUE(rt().loadSceneFromText(nested(SceneLoader::kMaxTreeDepth), "deep.json", "Deep")) << rt().lastLoadError();
  // One level too many tests the edge; 15000 would exhaust the stack if the check came only after
  // a recursive walk to the bottom.
  for (int depth : {SceneLoader::kMaxTreeDepth + 1, 15000}) {
    EXPECT_FALSE(rt().loadSceneFromText(nested(depth), "deeper.json", "Deeper"));
    // The number is written out in the expected text, so changing kMaxTreeDepth means changing it
    // here too.
    EXPECT_NE(rt().lastLoadError().find("nest deeper than 100 levels"), std::string::npos) << rt().lastLoadError();
  }
  // Trees made in code have no limit; naming the deepest object must still work.
  SceneObject* o = &rt().createObject("root");
  for (int i = 0; i < 15000; ++i) o = &rt().createObject("n", o);
  // Each level adds two characters, the separator and "n": 4 + 15000 * 2 = 30004.
  EXPECT_EQ(o->path().size(), std::string("root").size() + 15000 * 2);
}

// The files form one cycle of two, a and b, and one file that copies itself. The chain in the
// message starts at the resource that was asked for, so the same cycle reads a -> b -> a from one
// side and b -> a -> b from the other.
TEST(ResourceTemplates, AResourceThatCopiesItselfNamesTheChain) {
  const hw::testing::TempDir dir("hornwild-cycle");
  std::filesystem::create_directories(dir / "resources");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the runtime reads it.
  std::ofstream(dir / "resources" / "a.json") << R"({"name": "A", "children": [{"name": "viaB", "from": "b"}]})";
  std::ofstream(dir / "resources" / "b.json") << R"({"name": "B", "children": [{"name": "viaA", "from": "a"}]})";
  std::ofstream(dir / "resources" / "self.json") << R"({"name": "S", "children": [{"name": "me", "from": "self"}]})";
  SceneRuntime::Options o;
  o.contentDir = dir.path();
  // Declared after the directory and so destroyed before it; the content folder outlives the
  // runtime that uses it.
  SceneRuntime rt(o);
  std::string error;
  EXPECT_EQ(rt.resourceTemplate("a", &error), nullptr);
  EXPECT_NE(error.find("'a' contains a copy of itself (a -> b -> a)"), std::string::npos) << error;
  EXPECT_EQ(rt.resourceTemplate("self", &error), nullptr);
  EXPECT_NE(error.find("(self -> self)"), std::string::npos) << error;
  EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "X", "from": "b"}]})", "s.json", "S"));
  EXPECT_NE(rt.lastLoadError().find("contains a copy of itself (b -> a -> b)"), std::string::npos) << rt.lastLoadError();
}

// Counts the places where part occurs. The search moves on by one character, so overlapping
// matches count too: "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// BigGate copies Gate and Arch, both declared below it, so the loader has to build those two first
// to have anything to copy.
TEST_F(SceneLoaderTest, ATemplateMayCopyOneDeclaredAfterIt) {
  ASSERT_TRUE(rt().loadSceneFromText(R"({
    "templates": [
      {"name": "BigGate", "from": "Gate", "components": [{"type": "Door", "count": 9}],
       "children": [{"name": "Arch", "from": "Arch"}]},
      {"name": "Gate", "components": [{"type": "Door", "speed": 3, "hinge": "Gate/Pin"}], "children": [{"name": "Pin"}]},
      {"name": "Arch", "components": [{"type": "Door", "title": "arch"}]}],
    "objects": [{"name": "Back", "from": "BigGate"}]})",
                                     "later.json", "Later"))
      << rt().lastLoadError();
  SceneObject* back = rt().findByName("Back");
  ASSERT_NE(back, nullptr);
  std::vector<Door*> doors = back->componentsInChildren<Door>();
  // The search covers the object and its children, so it also returns the Door on Arch. Dropping
  // that one leaves the two on Back itself: first the copied Door, then the one BigGate declares.
  std::erase_if(doors, [&](Door* d) { return &d->object() != back; });
  ASSERT_EQ(doors.size(), 2u);
  EXPECT_FLOAT_EQ(doors[0]->speed, 3.0f);  // the copied template's value, not the default 1.5
  EXPECT_EQ(doors[0]->hinge.get(), back->findChild("Pin"));
  EXPECT_EQ(doors[1]->count, 9);
  ASSERT_NE(back->findChild("Arch"), nullptr);
  EXPECT_EQ(back->findChild("Arch")->component<Door>()->title, "arch");
}

// Uses the loader directly, as its list of templates shows the order they were built in. A needs
// C, so C comes first; B then finds C already made, and C's own turn adds no second entry.
TEST_F(SceneLoaderTest, EachTemplateIsBuiltOnceWhateverTheOrder) {
  SceneLoader loader(rt(), "order.json");
  ASSERT_TRUE(loader.parseScene(R"({"templates": [{"name": "A", "from": "C"}, {"name": "B", "from": "C"},
                                                 {"name": "C"}], "objects": []})"))
      << loader.error();
  std::vector<std::string> names;
  for (SceneObject* t : loader.templates()) names.push_back(t->name());
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B"}));
}

// T0 copies T1 and so on up to T20000, which copies nothing. There is no cycle, so only the limit
// on depth can refuse it, and it must do so before recursion has followed the whole chain.
TEST_F(SceneLoaderTest, ALongChainOfTemplateCopiesIsRefusedWithoutExhaustingTheStack) {
  std::string text = R"({"templates": [)";
  const int chain = 20000;
  for (int i = 0; i < chain; ++i)
    text += (i ? "," : "") + std::string(R"({"name": "T)") + std::to_string(i) + R"(", "from": "T)" +
            std::to_string(i + 1) + R"("})";
  text += R"(, {"name": "T20000"}], "objects": []})";
  EXPECT_FALSE(rt().loadSceneFromText(text, "chain.json", "Chain"));
  EXPECT_NE(rt().lastLoadError().find("templates copy each other more than 100 deep"), std::string::npos)
      << rt().lastLoadError().substr(0, 300);
}

// Every template on a cycle could report it, but only the first one declared should. In the second
// row an object copies a broken template as well, and that must not add a line.
TEST_F(SceneLoaderTest, ACycleOfTemplatesIsOneFault) {
  const struct {
    const char* text;
    const char* expected;
  } rows[] = {
      {R"({"templates": [{"name": "A", "from": "B"}, {"name": "B", "children": [{"name": "c", "from": "A"}]}],
           "objects": []})",
       "cycle.json:1: template 'A' contains a copy of itself (A -> B -> A)"},
      {R"({"templates": [{"name": "A", "from": "B"}, {"name": "B", "from": "C"}, {"name": "C", "from": "A"}],
           "objects": [{"name": "x", "from": "A"}]})",
       "cycle.json:1: template 'A' contains a copy of itself (A -> B -> C -> A)"},
  };
  for (const auto& row : rows) {
    EXPECT_FALSE(rt().loadSceneFromText(row.text, "cycle.json", "Cycle"));
    EXPECT_EQ(rt().lastLoadError(), row.expected);
  }
}

// The cycle is found three files down and passes back through each of them. The message may name
// it only once, as the reason why the scene's 'from' finds no template.
TEST(ResourceTemplates, ACycleThroughSeveralFilesIsReportedOnce) {
  const hw::testing::TempDir dir("hornwild-cycle-once");
  std::filesystem::create_directories(dir / "resources");
  std::ofstream(dir / "resources" / "a.json") << R"({"name": "A", "children": [{"name": "viaB", "from": "b"}]})";
  std::ofstream(dir / "resources" / "b.json") << R"({"name": "B", "children": [{"name": "viaC", "from": "c"}]})";
  std::ofstream(dir / "resources" / "c.json") << R"({"name": "C", "children": [{"name": "viaA", "from": "a"}]})";
  SceneRuntime::Options o;
  o.contentDir = dir.path();
  SceneRuntime rt(o);
  // The fault belongs to the scene that asked, so it carries the scene's file and line, not those
  // of a resource.
  EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "X", "from": "a"}]})", "s.json", "S"));
  const std::string& error = rt.lastLoadError();
  EXPECT_EQ(count(error, "contains a copy of itself"), 1u) << error;
  EXPECT_EQ(count(error, "names no template"), 1u) << error;
  EXPECT_EQ(error, "s.json:1: object 0: 'from' names no template 'a': resource template 'a' contains a copy of "
                   "itself (a -> b -> c -> a)");
}

// Limits hold for the value written and for the result in the world. A child at 200000 under a
// parent at 900000 ends at 1100000, past 1e6; scales of 1000 and 2000 multiply to 2e6; an offset
// of 10 under a scale of 1e6 lands at 1e7. Templates are checked in the same way, -999999 - 2
// being out. The last row sits exactly on the limit and loads.
TEST_F(SceneLoaderTest, ObjectsAndNumbersStayWithinTheWorld) {
  const struct {
    const char* text;
    const char* expected;  // empty: loads
  } rows[] = {
      // The numbers that corrupted Bullet's memory, and one far enough to hang the navigation build.
      {R"({"objects": [{"name": "W", "position": [3.4e38, 0, 0]}]})", "object 'W': 'position' expects a number between"},
      {R"({"objects": [{"name": "W", "components": [{"type": "Door", "offset": [0, 3.4e38, 0]}]}]})",
       "field 'offset' expects a number between"},
      {R"({"objects": [{"name": "W", "components": [{"type": "Door", "speed": 3.4e38}]}]})",
       "field 'speed' expects a number between"},
      {R"({"objects": [{"name": "W", "position": [2.1e9, 0, 2.1e9]}]})", "'position' expects a number between"},
      // Each number fits, the sum with the parent's does not.
      {R"({"objects": [{"name": "P", "position": [900000, 0, 0], "children": [{"name": "c", "position": [200000, 0, 0]}]}]})",
       "object 'P/c': 'position' puts it outside the world (each axis within ±1e+06 m)"},
      {R"({"objects": [{"name": "P", "scale": [1000, 1000, 1000], "children": [{"name": "c", "scale": [1, 2000, 1]}]}]})",
       "object 'P/c': 'scale' makes it larger than the world"},
      {R"({"objects": [{"name": "P", "scale": [1e6, 1e6, 1e6], "children": [{"name": "c", "position": [10, 0, 0]}]}]})",
       "object 'P/c': 'position' puts it outside the world"},
      {R"({"templates": [{"name": "T", "children": [{"name": "far", "position": [0, -999999, 0],
                          "children": [{"name": "farther", "position": [0, -2, 0]}]}]}], "objects": []})",
       "object 'template T/far/farther': 'position' puts it outside the world"},
      {R"({"objects": [{"name": "Edge", "position": [1e6, -1e6, 1e6], "scale": [1e6, 1, 1]}]})", ""},
  };
  for (const auto& row : rows) {
    const bool loaded = rt().loadSceneFromText(row.text, "far.json", "Far");
    // An empty expected text marks a row that must load.
    EXPECT_EQ(loaded, row.expected[0] == '\0') << row.text << "\n" << rt().lastLoadError();
    if (row.expected[0] != '\0') {
      EXPECT_NE(rt().lastLoadError().find(row.expected), std::string::npos) << rt().lastLoadError();
      // A single fault has no head line, so a message without a newline holds just one.
      EXPECT_EQ(count(rt().lastLoadError(), "\n"), 0u) << "one fault, one line: " << rt().lastLoadError();
    }
  }
}

TEST(SceneBuildList, LoadsScenesByNameAndBuildIndex) {
  // The game's own scenes need its classes; this runtime has the platform's only.
  const hw::testing::TempDir dir("hornwild-build-list");
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["First", "Second"]})";
  std::ofstream(dir / "scenes" / "First.json") << R"({"objects": [{"name": "A"}]})";
  std::ofstream(dir / "scenes" / "Second.json") << R"({"objects": []})";
  SceneRuntime::Options o;
  o.contentDir = dir.path();
  SceneRuntime rt(o);
  // Asserted because the next line reads the first entry.
  ASSERT_EQ(rt.buildScenes().size(), 2u);
  EXPECT_EQ(rt.buildScenes()[0], "First");
  // Only asks for the load; the frame that follows carries it out. Index 0 is the first name in
  // build.json.
  rt.requestLoad(0);
  rt.runFrame(0.02f);
  EXPECT_EQ(rt.sceneName(), "First");
  // A name that leads out of the scenes folder and a name without a file both fail, and First
  // stays current.
  EXPECT_FALSE(rt.loadSceneNow("../etc/passwd"));
  EXPECT_FALSE(rt.loadSceneNow("NoSuchScene"));
  EXPECT_NE(rt.lastLoadError().find("no such scene file"), std::string::npos);
  EXPECT_EQ(rt.sceneName(), "First");
}

}  // namespace
}  // namespace hw::scene
