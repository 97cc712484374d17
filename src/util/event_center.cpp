/*
 * Reports an add or trigger whose argument types fail the record's cast; a mismatched removal
 * returns silently.
 */
#include "util/event_center.h"

#include "platform/log/log.h"

namespace hw::util {

void EventCenter::kindMismatch(const std::string& actionName) {
  log::error("event '{}' was registered with other arguments; the registry is unchanged", actionName);
}

}  // namespace hw::util
