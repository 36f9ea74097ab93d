// Every input that once made a fuzz target fail, replayed through the same entry
// function in the ordinary build (fuzz/regressions/<target>/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/FuzzEntries.h"

namespace engine::fuzz {
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
}  // namespace engine::fuzz

namespace engine {
namespace {

// Replays every input in `dir`; how many there were.
int Replay(const fuzz::Target& target, const std::filesystem::path& dir) {
  int replayed = 0;
  if (!std::filesystem::is_directory(dir)) return 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string input = bytes.str();
    EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "") << entry.path();
    ++replayed;
  }
  return replayed;
}

class FuzzRegressionTest : public ::testing::TestWithParam<fuzz::Target> {
 protected:
  std::filesystem::path Dir() const { return std::filesystem::path(KA_FUZZ_REGRESSIONS_DIR) / GetParam().name; }
};

TEST_P(FuzzRegressionTest, EverySavedInputIsHandled) {
  if (Replay(GetParam(), Dir()) == 0) GTEST_SKIP() << "no inputs saved for " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionTest, ::testing::ValuesIn(fuzz::Targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
