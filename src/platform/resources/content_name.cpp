/*
 * Checks a name in two passes, first its length and characters, then each step between slashes.
 */
#include "platform/resources/content_name.h"

namespace hw::resources {

bool isSafeContentName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' ||
              ch == '_' || ch == '-' || ch == '.' || ch == '/';
    if (!ok) return false;
  }
  size_t start = 0;
  // The `<=` catches a trailing slash: "a/" leaves start at 2, the size, so an empty step is
  // refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view step = name.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace hw::resources
