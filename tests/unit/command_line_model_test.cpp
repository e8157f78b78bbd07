// The fuzz model of the command line (tests/fuzz/command_line.cpp, linked in here) run on its
// seeds and on every one-character switch, so that a parse that the model does not know fails in
// the unit tests at once, not only under a fuzz run. A broken rule of the model traps and names
// itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunModel(const std::string& input) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(CommandLineModel, AgreesWithTheParseOnItsSeeds) {
  const std::filesystem::path seeds = std::filesystem::path(__FILE__).parent_path() / "../fuzz/corpus/command_line";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    RunModel(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    ++count;
  }
  EXPECT_NE(0, count) << "no seeds in " << seeds;
}

// Each input is the current directory, a zero byte, the line.
TEST(CommandLineModel, AgreesWithTheParseOnEveryOneCharacterSwitch) {
  for (int c = 1; c < 256; ++c) {
    const std::string s = std::string("/") + static_cast<char>(c);
    SCOPED_TRACE(c);
    for (const std::string& line : {s, s + " C:\\a.sys", "x.sys" + s, s + s + " /i"})
      RunModel(std::string("C:\\work") + '\0' + line);
  }
}

}  // namespace
