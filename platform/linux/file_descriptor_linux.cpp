/*
 * Closes a descriptor for its owner, ignoring what close answers.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

namespace platform {

void CloseDescriptor::operator()(intptr_t fd) const { close(static_cast<int>(fd)); }

}  // namespace platform
