/*
 * Builds named starting inputs for the fuzzing of bridge requests: one request per pair of current
 * directory and eighth parameter, then single cases for identity, tail and wait limits, and a
 * transcript. Pairs go through links, relative paths and a second drive letter.
 */
#include "tests/fuzz/fuzz_bridge_seeds.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fuzz_seeds {

namespace {

std::string Request(const std::string& id, const std::string& cwd, const std::string& tail,
                    const std::string& wait = "15") {
  return "PETREL 1\r\n" + id + "\r\n" + wait + "\r\n" + cwd + "\r\n" + tail + "\r\n";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> BridgeRequestSeeds() {
  struct Place {
    const char* cwd;
    const char* parameter8;
  } places[] = {
      {"C:\\", "C:\\NODE1"},
      {"C:\\NODE1", ""},
      {"C:\\NODE1", "."},
      {"C:\\NODE1\\L", ".."},
      {"C:\\NODE1\\L", "C:\\NODE1"},
      {"C:\\NODE1\\N", "..\\NODE1"},
      {"C:\\NODE1\\SELF", "."},
      {"C:\\", "C:\\NODE1\\N"},
      {"C:\\", "c:/node1/"},
      {"C:\\SUB", "..\\NODE1"},
      {"C:\\SUB\\OUT", "C:\\NODE1"},
      {"C:\\SUB", "C:..\\Node1"},
      {"C:\\NODE2", "BACK"},
      {"C:\\NODE2\\BACK", "C:\\NODE1\\SELF\\.."},
      {"D:\\", "C:\\NODE1"},
      {"D:\\OUT", "C:NODE1"},
      {"C:\\Node3", "\\NODE1\\"},
      {"C:\\NODE1", "C:\\NODE1\\L\\..\\.."},
      {"Q:\\", "C:\\NODE1"},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  int n = 0;
  for (const Place& p : places) {
    // Eight hex digits and the NUL fill it; the increment comes before the name is made, so
    // place-1 carries 00000001.
    char id[9];
    std::snprintf(id, sizeof id, "%08X", ++n);
    // An empty parameter drops its blank too, so C:\TAG moves up from ninth place to eighth.
    seeds.emplace_back("place-" + std::to_string(n),
                       Request(id, p.cwd,
                               std::string(" -x 45 2 - - - 2400 ") + p.parameter8 +
                                   (*p.parameter8 ? " " : "") + "C:\\TAG"));
  }
  seeds.emplace_back("identity-of-16",
                     Request("0007C3B561723D71", "C:\\NODE1", " -x 45 2 - - - 2400 . C:\\TAG"));
  seeds.emplace_back("tab-and-high",
                     Request("0000ABCD", "C:\\NODE1", "\t1\t2 3 \xE1 x x 0 . C:\\TAG"));
  seeds.emplace_back("long-tail", Request("0000ABCE", "C:\\", std::string(127, 'a')));
  // A wait of 0 lies just below the 1 to 999 that the fuzz target demands of an accepted request.
  seeds.emplace_back("bad-wait", Request("0000ABCF", "C:\\", " a", "0"));
  seeds.emplace_back("no-identity", "PETREL 1\r\nxyz\r\n");
  // Three UTF-8 glyphs, then a lone continuation byte between CR and LF; the target converts every
  // input as a transcript as well.
  seeds.emplace_back("transcript", "\xC3\x9F\xE2\x98\xBA\xE2\x8C\x82\r\x80\n");
  return seeds;
}

}  // namespace fuzz_seeds
