// The owned descriptor on Windows: a C runtime descriptor, closed with _close.
#include <io.h>

#include "platform/file_descriptor.h"

namespace platform {

void CloseDescriptor::operator()(intptr_t fd) const { _close(static_cast<int>(fd)); }

}  // namespace platform
