/*
 * Turns a double, or a packed 16-bit date or time word, into decimal text. The date and time texts
 * unpack their fields and pad them through TwoDigitText, with no failure result; IntText checks
 * its range and can answer a fault instead of a text.
 */
#include "common/number_text.h"

#include <cmath>

#include "common/run_time_error.h"
#include "records/user_lst.h"

namespace common {

using namespace records;

ErrorOr<std::string> IntText(double value) {
  double rounded = std::round(value);  // halves away from zero
  // The test comes after rounding, so 2147483647.4 passes as 2147483647 while 2147483647.5 becomes
  // 2147483648 and fails. Written as a negated range, it also refuses NaN, which compares false
  // with everything.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
    return RunTimeFault::Code(201, FaultAddress::kRoundedNumberOutOfRange,
                              ProgramName() + ": the number " + std::to_string(value) +
                                  " is out of the range of a 32-bit whole number");
  return std::to_string(static_cast<long long>(rounded));
}

std::string TwoDigitText(unsigned value) {
  std::string t = std::to_string(value);
  return t.size() == 1 ? "0" + t : t;
}

std::string DateText(uint16_t date) {
  return TwoDigitText(PackedMonth(date)) + "/" + TwoDigitText(PackedDay(date)) + "/" +
         std::to_string(PackedYear(date));
}

std::string TimeText(uint16_t time) {
  return TwoDigitText(PackedHours(time)) + ":" + TwoDigitText(PackedMinutes(time)) + ":" +
         TwoDigitText(PackedSeconds(time));
}

}  // namespace common
