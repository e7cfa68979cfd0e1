// The generator's command-line number rule over arbitrary parameter texts:
// ParseWholeNumber against a reading of the rule written here, the 255-character
// cut of Parameter, and the time limit (never negative but for the rule's 40, within
// 16 bits) that follows from it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "generator/call_facts.h"
#include "generator/generator_driver.h"
#include "tests/fuzz/fuzz_support.h"

using namespace records;
using namespace common;
using namespace generator;

namespace {

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal
// digits; nothing else; a magnitude of 2^31 or more gives 0.
int32_t NumberReference(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  int sign = 1;
  if (text[i] == '+' || text[i] == '-') {
    sign = text[i] == '-' ? -1 : 1;
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  std::string_view rest = text.substr(i);
  if (rest.empty()) return 0;
  // Leading zeros never matter; more than 8 significant hex or 10 decimal digits
  // always reach 2^31.
  size_t nonZero = rest.find_first_not_of('0');
  unsigned __int128 value = 0;
  for (size_t k = 0; k < rest.size(); ++k) {
    char c = rest[k];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return 0;
    if (nonZero != std::string_view::npos && k >= nonZero && k - nonZero < 20)
      value = value * base + d;
    else if (nonZero != std::string_view::npos && k >= nonZero)
      value = static_cast<unsigned __int128>(1) << 100;  // far beyond 2^31
  }
  if (value >= (static_cast<unsigned __int128>(1) << 31)) return 0;
  return static_cast<int32_t>(sign * static_cast<int64_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  int32_t got = ParseWholeNumber(text);
  int32_t want = NumberReference(text);
  if (got != want) {
    fuzz_support::Finding("ParseWholeNumber " + std::to_string(got) + ", rule " +
                          std::to_string(want));
  }

  // The parameter as the program reads it: at most 255 characters.
  std::vector<std::string> params(9, text);
  std::string third = Parameter(params, 3);
  if (third != text.substr(0, 255))
    fuzz_support::Finding("Parameter is not the first 255 characters");
  if (!Parameter(params, 10).empty()) fuzz_support::Finding("an absent parameter is not empty");

  int16_t limit = TimeLimit(ParseWholeNumber(third));
  if (limit < 0) fuzz_support::Finding("negative time limit");
  int32_t n = ParseWholeNumber(third);
  if (n >= -32767 && n <= 32767 && limit != (n < 0 ? -n : n))
    fuzz_support::Finding("time limit is not the absolute value");
  if (n == -32768 && limit != 40) fuzz_support::Finding("time limit of -32768 is not 40");

  if (CallerLogKey(third) != "#" + third) fuzz_support::Finding("caller-log key");
  return 0;
}
