// Every exit code the programs can give is listed, with its cause, where a sysop looks:
// the README's tables, the EXIT STATUS of the manual pages and the --help texts. The
// codes are taken from the sources that give them (the DOS error numbers of the
// platform, the run-time errors the programs raise themselves, petrel's own codes,
// the bridge's answers and PETREL.COM's errorlevels), so a code added there and not to
// the documents fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bridge/protocol.h"
#include "common/cli_conventions.h"
#include "generator/generator_driver.h"
#include "generator/petrel_usage.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

std::string Source(const std::string& relative) {
  testing_support::ByteVec bytes = ReadFile(PETREL_SOURCE_DIR "/" + relative);
  return std::string(bytes.begin(), bytes.end());
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The number that starts at `at` in `text`, or -1 when none does.
int NumberAt(const std::string& text, size_t at) {
  size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end == at ? -1 : std::stoi(text.substr(at, end - at));
}

// The numbers that follow each `mark` in `text` (blanks between them skipped).
std::set<int> NumbersAfter(const std::string& text, const std::string& mark) {
  std::set<int> numbers;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    size_t n = text.find_first_not_of(' ', at + mark.size());
    if (n != std::string::npos && NumberAt(text, n) >= 0) numbers.insert(NumberAt(text, n));
  }
  return numbers;
}

// The DOS error numbers of the platform (platform/dos_errors.h's enum, "kName = N,"),
// but 0, and the numbers the programs raise themselves (RunTimeFault::Code(N, ...)).
std::set<int> RunTimeErrorNumbers() {
  const std::string header = Source("platform/dos_errors.h");
  const std::string from = header.substr(header.find("enum DosError"));
  std::set<int> numbers = NumbersAfter(from.substr(0, from.find("};")), " = ");
  numbers.erase(0);
  for (const char* dir : {"common", "converter", "generator", "platform"})
    for (const auto& entry :
         fs::recursive_directory_iterator(PETREL_SOURCE_DIR "/" + std::string(dir)))
      if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") {
        testing_support::ByteVec bytes = ReadFile(entry.path().string());
        for (int n : NumbersAfter(std::string(bytes.begin(), bytes.end()), "RunTimeFault::Code("))
          numbers.insert(n);
      }
  return numbers;
}

// PETREL.COM's own errorlevels ("ERR_NAME equ N" in dos/petrel.asm) and the bridge's
// answers for a call petrel did not end (bridge/protocol.h).
std::set<int> PetrelComErrorlevels() {
  std::set<int> levels;
  const std::string asm_ = Source("dos/petrel.asm");
  for (size_t at = asm_.find("\nERR_"); at != std::string::npos; at = asm_.find("\nERR_", at + 1)) {
    size_t line = asm_.find('\n', at + 1);
    std::string text = asm_.substr(at + 1, line - at - 1);
    for (int n : NumbersAfter(text, "equ")) levels.insert(n);
  }
  levels.insert(bridge::kExitRefused);
  levels.insert(bridge::kExitNotRun);
  return levels;
}

// The first cells of the rows of the README's table whose header row starts with
// `header` ("| N |"), in its "Exit codes" section.
std::set<int> ReadmeTable(const std::string& header) {
  const std::string readme = Source("README.md");
  size_t section = readme.find("\n## Exit codes\n");
  EXPECT_NE(section, std::string::npos) << "README.md has no section \"Exit codes\"";
  if (section == std::string::npos) return {};
  std::string text = readme.substr(section, readme.find("\n## ", section + 1) - section);
  size_t table = text.find("\n" + header);
  EXPECT_NE(table, std::string::npos) << "README.md's exit codes have no table " << header;
  if (table == std::string::npos) return {};
  std::set<int> codes;
  size_t row = text.find('\n', text.find('\n', table + 1) + 1);  // after the |---| row
  while (row != std::string::npos && row + 2 < text.size() && text.compare(row + 1, 2, "| ") == 0) {
    int n = NumberAt(text, row + 3);
    if (n >= 0) codes.insert(n);
    row = text.find('\n', row + 1);
  }
  return codes;
}

// The codes the EXIT STATUS section of a manual page lists, each a ".B N" paragraph tag.
std::set<int> ManualPageCodes(const std::string& page) {
  const std::string text = Source("man/" + page + ".1.in");
  size_t from = text.find(".SH EXIT STATUS\n");
  EXPECT_NE(from, std::string::npos) << page << " has no EXIT STATUS";
  if (from == std::string::npos) return {};
  std::string section = text.substr(from, text.find("\n.SH ", from + 1) - from);
  return NumbersAfter(section, ".TP\n.B");
}

void ExpectListed(const std::set<int>& codes, const std::set<int>& listed, const char* where) {
  for (int code : codes) EXPECT_TRUE(listed.count(code)) << code << " is not listed in " << where;
}

TEST(ExitCodesListed, TheRunTimeErrorsInTheReadmeThePagesAndTheHelp) {
  std::set<int> numbers = RunTimeErrorNumbers();
  // The numbers known to be given; more may come, none of these may go.
  for (int n : {2, 3, 4, 5, 100, 101, 150, 160, 161, 201}) EXPECT_TRUE(numbers.count(n)) << n;
  ExpectListed(numbers, ReadmeTable("| N |"), "README.md's run-time errors");
  ExpectListed(numbers, ManualPageCodes("petrel"), "petrel(1)");
  ExpectListed(numbers, ManualPageCodes("petrelset"), "petrelset(1)");
  // The usage texts name each as "N words".
  std::string help(common::kRunTimeErrors);
  for (size_t nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', nl + 1))
    help[nl] = ' ';
  for (int n : numbers)
    EXPECT_TRUE(NumbersAfter(help, " ").count(n)) << n << " is not in the --help texts";
}

TEST(ExitCodesListed, PetrelsOwnInTheReadmeThePageAndTheHelp) {
  const std::set<int> own = {generator::kExitWritten, generator::kExitNoBoardConfig,
                             generator::kExitNoStatus, generator::kExitNoCaller, 255};
  ExpectListed(own, ReadmeTable("| Code |"), "README.md's table of petrel");
  ExpectListed(own, ManualPageCodes("petrel"), "petrel(1)");
  std::string help = generator::PetrelUsage();
  for (int code : own)
    EXPECT_NE(help.find("\n  " + std::to_string(code) + " "), std::string::npos) << code;
}

TEST(ExitCodesListed, PetrelComsErrorlevelsInTheReadmeTheBridgesPageAndTheProtocol) {
  std::set<int> levels = PetrelComErrorlevels();
  for (int n : {250, 251, 252, 253, 255}) EXPECT_TRUE(levels.count(n)) << n;
  ExpectListed(levels, ReadmeTable("| Errorlevel |"), "README.md's errorlevels of PETREL.COM");
  ExpectListed(levels, ManualPageCodes("petrel-bridge"), "petrel-bridge(1)");
  const std::string protocol = Source("bridge/PROTOCOL.md");
  std::string codes = protocol.substr(protocol.find("\n## Exit codes\n"));
  codes = codes.substr(0, codes.find("\n## ", 1));
  for (char& c : codes)
    if (c == '\n' || c == ',') c = ' ';
  ExpectListed(levels, NumbersAfter(codes, " "), "bridge/PROTOCOL.md's exit codes");
}

}  // namespace
