// Writes the seed corpora of the fuzz targets from the test fixtures, so that no
// opaque binary is kept in the tree: fuzz_seed_writer <dir> makes <dir>/<target>/.
//
// The program runs' boards are those of fuzz_board_seeds.h, written by the tests' one
// board writer (tests/support/tag_board.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_board_seeds.h"
#include "tests/fuzz/fuzz_bridge_seeds.h"

namespace {

namespace fs = std::filesystem;

void Seed(const std::string& dir, const std::string& target, const std::string& name,
          const std::string& bytes) {
  fs::create_directories(dir + "/" + target);
  std::ofstream f(dir + "/" + target + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_writer <corpus directory>\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const fuzz_seeds::BoardSeed& s : fuzz_seeds::ProgramRunSeeds())
    Seed(dir, s.target, s.name, s.bytes);
  const std::string& log = fuzz_seeds::SeedCallersLog();

  // The caller-log search: byte 0 block size and scan kind, byte 1 speed and key
  // length, the key's characters, the log.
  Seed(dir, "fuzz_caller_log_search", "user2", std::string("\xc5\x04", 2) + "2" + log);
  Seed(dir, "fuzz_caller_log_search", "user12",
       std::string("\x0b\x08", 2) + "12" + log + std::string(300, 'x') + "\r#12 38400 -\r");
  // The key "#3" followed by a digit in a fifth of the lines (callers 30 to 39), once at
  // the cut of a line, once as the key itself; and lines of over 255 bytes with the
  // key "#4321" and markers past the cut.
  std::string dense;
  for (int i = 0; i < 40; ++i)
    dense += (i % 5 == 0 ? "01/02/93 Node 1 #3" + std::to_string(i % 10) : "01/02/93 Node 2 #71") +
             " Caller 2400  - Logoff\r\n";
  dense += " 9600  -" + std::string(245, 'A') + "#37\r\n#3: 14400 -\r\n" + dense;
  Seed(dir, "fuzz_caller_log_search", "dense", std::string("\xc5\x04", 2) + "3" + dense);
  std::string longLines;
  for (int i = 0; i < 6; ++i) {
    longLines += "01/02/93 Node 1 #17 Caller 2400  -";
    while (longLines.size() % 1500 < 1400) longLines += " #4321 9600  - #43 #432 14400 -";
    longLines += "\r\n";
  }
  Seed(dir, "fuzz_caller_log_search", "long-lines",
       std::string("\xc6\x10", 2) + "4321" + longLines);

  // A finding against an unfinished version of the fast searches (raw key "93 #2 ",
  // blocks of 1 byte: they answered 2400 where the plain reading gives 300), kept so
  // every campaign tries it first.
  Seed(dir, "fuzz_caller_log_search", "regression-block1",
       FromHex("78783933202332204a0100000051205075626c69632020202020203234301e003020202d2031303a303"
               "02d0d0a547565"
               "2d0d2023033132204a6f686e2051f7ef605075626c69632014614d01006520202020202039363030202"
               "02d0d0a1b6166"
               "7465722074686520656e642023322033303020202d62203134340d0a4d6f6e4030312f30328d8d8d8d8"
               "d8d8d8d8d8d8d"
               "8d8d8d8d8d8d8d8d8d8d8d8d8d8d8d2f39332023033132204a6f686e2051205075626c6963201461622"
               "0313434303020"
               "2d0d2023033132204a6f686e2051f7ef605075626c69632014614d01006520202020202039363030202"
               "02d0d0a1b6166"
               "7465722074686520656e642023322033303020202d62203134340d0a4d6f6e2030312f30322f3933202"
               "3033132204a20"
               "756e642023322033303020202d62203134340d0a4d6f6e2030312f30322f393320230331787878fe797"
               "8787878781300"
               "000040000000da000000000000001a00000000000000ff787878780d23313220202d"));

  // A finding of the backward search: a CR look-up over an empty range that came
  // inverted read 8 bytes below the buffer (raw key "xxxxxx", blocks of 1 byte).
  Seed(dir, "fuzz_caller_log_search", "regression-inverted-range",
       FromHex("78787878787878786078787878780000007878787878787878780e00000000000000787878787878787"
               "87878c6c6c6c6"
               "c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c"
               "6c6c6c6c6c6c6"
               "c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c"
               "6c6c678787878"
               "787078787878787878787878917878dddddddddddddddddddddddddddddd787878787878787878780b7"
               "8787878787978"
               "7878787878787878787802fb78787878787878787878787878787803030303030303030303030303030"
               "3030303030303"
               "03030303030303030303030303030303030303030303030303030303030303030303030303030303030"
               "3030303030303"
               "03030303030303030303030303030303030303030303030303030303030303030303030303030303030"
               "3030303030303"
               "03030303787878787878787878780303030303030303030303030303030303030303030303030303050"
               "4030303030303"
               "030303030303030303030303030303030303030303030303030303787878787878787878780378"));

  for (const char* t : {"Mon #\00312 x\x15y1 14400 -", "\x03\003abc\x03", "\x14\025Y\x13"})
    Seed(dir, "fuzz_text_codes", std::to_string(std::string(t).size()), t);
  for (const char* t : {"  -$7FFFFFFF", "+2147483647", "2147483648", "007", "-32768", "12 ", "$"})
    Seed(dir, "fuzz_number_rule", std::to_string(std::hash<std::string>{}(t)), t);
  for (const char* t :
       {"C:\\TAG\\data\\user.lst", "c:..\\..\\..\\etc", "\\QBBS\\*.*", "D:\\one\\TWO\\THREE.TXT",
        "X:\\FOO", "E:\\", "..\\..\\noext", "C:\\*.*|A.B.C", "FILE????|FILE"})
    Seed(dir, "fuzz_dos_path", std::to_string(std::hash<std::string>{}(t)), t);
  for (const auto& [name, bytes] : fuzz_seeds::BridgeRequestSeeds())
    Seed(dir, "fuzz_bridge_request", name, bytes);
  return 0;
}
