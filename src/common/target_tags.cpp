/*
 * Finds a tag's row by scanning the table in order, matching whole strings exactly.
 */
#include "common/target_tags.h"

namespace hw::common {

const TargetTag* findTargetTag(std::string_view tag) {
  for (const TargetTag& t : kTargetTags)
    if (t.tag == tag) return &t;
  return nullptr;
}

bool closeProbeTakes(std::string_view tag) { return findTargetTag(tag) != nullptr; }

}  // namespace hw::common
