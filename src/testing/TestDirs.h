// The source folder of the running test executable's library and the build folder, for tests
// that read stored inputs or the built data files. Every test object gets this header first
// (a forced include); the values live in one small generated object per executable, so no
// other test object carries a checkout's absolute path and the compiler cache serves every
// clone of the repository.
#pragma once

#include <string>

// Global names: a namespace ov::testing would hide GoogleTest's ::testing in the tests.
const std::string& OvTestSourceDir();
const std::string& OvTestBinaryDir();

#define OV_SOURCE_DIR (::OvTestSourceDir())
#define OV_BINARY_DIR (::OvTestBinaryDir())
