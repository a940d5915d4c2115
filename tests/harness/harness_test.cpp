/*
 * Checks that a module path and a desktop window are available.
 */
#include <windows.h>
#include <gtest/gtest.h>
TEST(Harness, RunsUnderWine) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_NE(nullptr, GetDesktopWindow());
}
