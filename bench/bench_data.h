// The data folder the benchmarks read (the sample unless --data names another).
#pragma once

#include <filesystem>

namespace ventrask::bench {

const std::filesystem::path& dataDir();

}  // namespace ventrask::bench
