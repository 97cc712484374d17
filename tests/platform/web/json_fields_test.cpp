#include "platform/web/json_fields.h"

#include <gtest/gtest.h>

#include <random>

namespace hw::web {
namespace {

struct Inner {
  std::string name;
  bool flag = false;
};
void readRecord(const nlohmann::json& j, Inner& r) { HW_READ_FIELDS(j, r, name, flag) }

struct Outer {
  int code = -7;
  std::string text = "default";
  Inner inner;
  std::vector<Inner> list;
};
void readRecord(const nlohmann::json& j, Outer& r) { HW_READ_FIELDS(j, r, code, text, inner, list) }

TEST(JsonFields, MissingWrongAndExtraKeys) {
  struct Row {
    std::string json;
    int code;
    std::string text;
    std::string innerName;
    size_t listSize;
  };
  const std::vector<Row> rows{
      {R"({"code": 3, "text": "t", "inner": {"name": "n"}, "list": [{"name": "a"}]})", 3, "t", "n", 1},
      {R"({})", -7, "default", "", 0},
      {R"({"code": "3", "text": 5, "inner": [], "list": {}})", -7, "default", "", 0},
      {R"({"code": 2.5})", -7, "default", "", 0},
      {R"({"code": 3000000000})", -7, "default", "", 0},
      {R"({"code": -2147483648})", -2147483648, "default", "", 0},
      {R"({"code": null, "other": 1, "inner": {"name": 1, "flag": true}})", -7, "default", "", 0},
      {R"({"list": [1, {"name": "b"}, null]})", -7, "default", "", 3},
      {R"([1, 2])", -7, "default", "", 0},
      {R"(not json)", -7, "default", "", 0},
      {R"({"code": 1,)", -7, "default", "", 0},
      {"", -7, "default", "", 0},
      {"{\"text\": \"\xff\"}", -7, "default", "", 0},
  };
  for (const Row& r : rows) {
    const Outer o = parseRecord<Outer>(r.json);
    EXPECT_EQ(o.code, r.code) << r.json;
    EXPECT_EQ(o.text, r.text) << r.json;
    EXPECT_EQ(o.inner.name, r.innerName) << r.json;
    EXPECT_EQ(o.list.size(), r.listSize) << r.json;
  }
  const Outer mixed = parseRecord<Outer>(R"({"list": [1, {"name": "b", "flag": true}]})");
  ASSERT_EQ(mixed.list.size(), 2u);
  EXPECT_EQ(mixed.list[0].name, "");
  EXPECT_EQ(mixed.list[1].name, "b");
  EXPECT_TRUE(mixed.list[1].flag);
}

// Mutated records: whatever arrives, reading returns and the fields hold values of their type.
TEST(JsonFields, RandomInputNeverThrows) {
  const std::string seed = R"({"code": 3, "text": "t", "inner": {"name": "n", "flag": true}, "list": [{"name": "a"}]})";
  const std::string alphabet = "{}[]\":,0123456789.-+eE truefalsn\\u00\xe4\xff";
  std::mt19937 rng(1234);
  for (int i = 0; i < 20000; ++i) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      const size_t at = text.empty() ? 0 : rng() % text.size();
      switch (rng() % 3) {
        case 0: if (!text.empty()) text.erase(at, 1); break;
        case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
        default: if (!text.empty()) text[at] = alphabet[rng() % alphabet.size()]; break;
      }
    }
    EXPECT_NO_THROW(parseRecord<Outer>(text)) << text;
  }
  EXPECT_NO_THROW(parseRecord<Outer>(std::string(100000, '[')));
}

}  // namespace
}  // namespace hw::web
