#include "common/goat_fur.h"

namespace hw::common {

GoatFur goatFur(int goat) {
  switch (goat) {
    case 1: return {{0.20f, 0.20f, 0.22f, 1.0f}, {0.11f, 0.11f, 0.13f, 1.0f}};  // Shadow: charcoal
    case 2: return {{0.86f, 0.62f, 0.24f, 1.0f}, {0.62f, 0.40f, 0.14f, 1.0f}};  // Goldie: tawny
    default: break;
  }
  return {{0.93f, 0.91f, 0.86f, 1.0f}, {0.80f, 0.76f, 0.68f, 1.0f}};  // Billy: cream, as the model is authored
}

std::string_view goatName(int goat) {
  switch (goat) {
    case 1: return "Shadow";
    case 2: return "Goldie";
    default: break;
  }
  return "Billy";
}

}  // namespace hw::common
