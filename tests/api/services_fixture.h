// The GoogleTest fixture of the web services' tests: the API fixture's kincs.csv in a scratch
// folder of the test's own, and the services over it. Apart from api_fixture.h, which programs
// without GoogleTest (the response writer, the fuzz targets) include too.
#pragma once

#include <filesystem>
#include <memory>

#include "api_fixture.h"
#include "tools/scratch_dir.h"

namespace ventrask::test {

class ServicesOnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratchDir();
    writeBytes(dir_ / "kincs.csv", kApiFixture);
    services_ = std::make_unique<Services>(dir_);
  }
  const Services& s() const { return *services_; }

  std::filesystem::path dir_;
  std::unique_ptr<Services> services_;
};

}  // namespace ventrask::test
