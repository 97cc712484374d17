/*
 * Checks which content names are accepted: relative paths of plain characters pass, while empty,
 * absolute, dotted, backslashed, non-ASCII or overlong ones fail.
 */
#include "platform/resources/content_name.h"

#include <gtest/gtest.h>

namespace hw::resources {
namespace {

TEST(ContentName, OnlyPlainRelativeNamesThatStayInTheirFolder) {
  struct Case {
    const char* name;
    bool safe;
  };
  for (const Case& c : {Case{"footstep", true}, Case{"ragdolls/person3", true}, Case{"city/city.v2", true},
                        Case{"jet loop", true}, Case{"", false}, Case{"/etc/passwd", false}, Case{"../secret", false},
                        Case{"ragdolls/../../x", false}, Case{"a//b", false}, Case{"a/", false}, Case{"./a", false},
                        Case{"a\\b", false}, Case{"a\nb", false}, Case{"caf\xc3\xa9", false}})
    EXPECT_EQ(isSafeContentName(c.name), c.safe) << '"' << c.name << '"';
  // Every character here is acceptable, so only the length of 201 can refuse it.
  EXPECT_FALSE(isSafeContentName(std::string(201, 'a')));
}

}  // namespace
}  // namespace hw::resources
