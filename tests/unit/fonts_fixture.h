// The fixture of the tests that draw: one Fonts for a whole test suite, as a session keeps its
// Fonts for its life (its caches fill as the suite draws).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/fonts.h"

namespace ventrask::test {

class FontsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    owned() = Fonts::create(error);
    fonts = owned().get();
    ASSERT_NE(fonts, nullptr) << error;
  }
  static void TearDownTestSuite() {
    fonts = nullptr;
    owned().reset();
  }
  static inline Fonts* fonts = nullptr;

 private:
  static std::unique_ptr<Fonts>& owned() {
    static std::unique_ptr<Fonts> f;
    return f;
  }
};

}  // namespace ventrask::test
