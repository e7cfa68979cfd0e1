// Standard input, output and error in binary mode from the start, in every program:
// "\n" stays "\n" (the C runtime of Windows would write "\r\n"), so the programs
// write the same bytes as on Linux. Linked into each program as an object of its
// own (platform/CMakeLists.txt), so that it is there even in a program that calls
// nothing else of platform/.
#include <fcntl.h>
#include <io.h>

namespace {

struct BinaryStreams {
  BinaryStreams() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
  }
};
const BinaryStreams gBinaryStreams;

}  // namespace
