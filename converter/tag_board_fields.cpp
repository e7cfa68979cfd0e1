#include "converter/tag_board_fields.h"

#include "records/user_lst.h"

namespace converter {

using namespace records;

std::string RemoveColourCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x03') {
      i += 2;  // the code and the character after it, whatever it is
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

void LetterAccess(QbbsAccess& access, uint8_t level, char letter) {
  ConvertAccess(access, level, LetterSet(letter));
}

}  // namespace converter
