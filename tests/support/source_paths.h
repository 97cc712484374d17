#pragma once
// Where this checkout keeps its content, test data and docs, and where the built game is. Only
// source_paths.cpp is compiled with the paths, so the other test and benchmark objects do not
// depend on where the tree is, and another clone of it reuses them from the compiler cache.
// The build force-includes this header and defines HW_SOURCE_CONTENT_DIR, HW_TEST_DATA_DIR,
// HW_DOCS_DIR and HW_BINARY as calls of these functions.

namespace hw::test {

const char* sourceContentDir();
const char* testDataDir();
const char* docsDir();
const char* gameBinary();

}  // namespace hw::test
