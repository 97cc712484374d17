/*
 * Hands out paths fixed when it is compiled, so a moved tree needs it rebuilt.
 */
#include "support/source_paths.h"

namespace hw::test {

const char* sourceContentDir() { return HW_CHECKOUT_CONTENT_PATH; }
const char* testDataDir() { return HW_CHECKOUT_TEST_DATA_PATH; }
const char* docsDir() { return HW_CHECKOUT_DOCS_PATH; }
const char* gameBinary() { return HW_BUILT_GAME_PATH; }

}  // namespace hw::test
