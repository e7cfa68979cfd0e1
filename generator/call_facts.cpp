/*
 * Derives the facts of a visit from parameter values, the clock, packed dates and times, and the
 * caller log. The text and time-limit conversions stand alone. The connect speed needs an order:
 * the log is opened first, then handed over with the key to the search, which takes ownership of
 * the stream.
 */
#include "generator/call_facts.h"

#include "common/directory_text.h"
#include "common/file_search.h"
#include "common/number_text.h"

namespace generator {

using namespace records;
using namespace common;

std::string CallerLogKey(std::string_view userNumberText) {
  return "#" + std::string(userNumberText);
}

ErrorOr<platform::InputStream> OpenCallerLog(const TagStatusRecord& status) {
  std::string path = JoinDirectory(LocateDataFile(status, "Callers.Log"), "Callers.Log");
  return PETREL_TRY_AT(FaultAddress::kCallerLogOpen, platform::OpenInputStream(path));
}

// The log is this function's: it closes when the search is over.
ErrorOr<int32_t> SettleConnectSpeed(int32_t speedParameter, std::string_view key,
                                    platform::InputStream log) {
  return FindConnectSpeed(speedParameter, key, log);
}

int16_t TimeLimit(int32_t parameter) {
  // Testing the range first keeps the cast below from losing bits. Numbers too low also end here:
  // -40000 gives 32767, while -45 passes on and gives 45.
  if (parameter > 32767 || parameter < -32768) return 32767;
  if (parameter == -32768) return 40;
  return static_cast<int16_t>(parameter < 0 ? -parameter : parameter);
}

std::string LoginDateText(const platform::LocalDateTime& now) {
  return TwoDigitText(static_cast<unsigned>(now.month)) + "/" +
         TwoDigitText(static_cast<unsigned>(now.day)) + "/" +
         TwoDigitText(static_cast<unsigned>(now.year % 100));
}

std::string LoginTimeText(const platform::LocalDateTime& now) {
  return TwoDigitText(static_cast<unsigned>(now.hour)) + ":" +
         TwoDigitText(static_cast<unsigned>(now.minute));
}

std::string LastOnDateText(uint16_t packedDate) {
  // MM/DD/YYYY: the year is always four digits (1900..2027); drop its first two.
  std::string text = DateText(packedDate);
  // For 03/15/1998 the first part is 03/15/ and the second 98. The fixed width matters, since
  // substr(8) throws on a text shorter than eight characters.
  return text.substr(0, 6) + text.substr(8);
}

std::string LastOnTimeText(uint16_t packedTime) {
  // HH:MM:SS: drop the colon and the seconds.
  std::string text = TimeText(packedTime);
  // Counted from the end: 14:05:09 loses its last three characters and gives 14:05.
  return text.substr(0, text.size() - 3);
}

std::string CityText(std::string_view cityState) {
  size_t comma = cityState.find(',');
  if (comma == std::string_view::npos) return {};
  // A comma at index 8 gives 8 characters, one at index 30 gives 25, and a leading comma gives an
  // empty city.
  return std::string(cityState.substr(0, comma < 25 ? comma : 25));
}

}  // namespace generator
