// cpack makes the Debian package for the machine the programs were built for: its
// control data names that machine as Debian does, its programs are that machine's,
// and they run (cross-built, through the emulator the tests run under).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::RunProgram;
using tools_test::kMachine;

// Sets only the arguments; the environment and the time limit keep the defaults of RunOptions.
testing_support::RunResult RunWith(const std::string& program, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return RunProgram(program, o);
}

TEST(PackageMachine, IsTheOneBuiltForAndItsProgramsRun) {
  // On a machine tools_fixtures.h has no entry for, kMachine is {"", 0}; stopping here keeps an
  // empty name out of the file name below.
  ASSERT_NE(kMachine.elf, 0u) << "no Debian name known for this machine";
  testing_support::TempDir out;
  auto made =
      RunWith(PETREL_CPACK,
              {"--config", std::string(PETREL_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.path()});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  const fs::path deb = fs::path(out.path()) / (std::string("petrel_") + PETREL_EXPECTED_VERSION +
                                               "_" + kMachine.debian + ".deb");
  ASSERT_TRUE(fs::exists(deb)) << made.out;

  auto info = RunWith("/usr/bin/dpkg-deb", {"--info", deb});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // dpkg-deb indents the control fields by one blank; the line ends on both sides make the whole
  // value match, not a part of it.
  EXPECT_NE(info.out.find("\n Architecture: " + std::string(kMachine.debian) + "\n"),
            std::string::npos)
      << info.out;

  const fs::path root = fs::path(out.path()) / "root";
  // -x only unpacks the files: nothing is installed and no maintainer script runs.
  auto unpacked = RunWith("/usr/bin/dpkg-deb", {"-x", deb, root});
  ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
  for (const char* program : {"petrel", "petrelset", "petrel-inspect", "petrel-bridge"}) {
    const fs::path path = root / "usr/bin" / program;
    std::ifstream in(path, std::ios::binary);
    // 20 bytes reach just past the ELF header's machine field, at offsets 18 and 19; a shorter
    // file fails the read and the check of the stream.
    unsigned char head[20] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    ASSERT_TRUE(in) << path;
    // The literal is split because \x would take the E as another hex digit.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4),
              "\x7f"
              "ELF")
        << program;
    // The field is read low byte first: arm64's 183 is stored as b7 00, and 0xb7 | 0 << 8 gives
    // 183.
    EXPECT_EQ(head[18] | head[19] << 8, static_cast<int>(kMachine.elf)) << program;
    auto v = RunWith(path, {"--version"});
    EXPECT_EQ(v.exitCode, 0) << program << "\n" << v.out << v.err;
    EXPECT_EQ(v.out, std::string(program) + " (Petrel) " + PETREL_EXPECTED_VERSION + "\n");
  }
}

}  // namespace
