/*
 * Closes an owned descriptor, narrowed to int; close's result is ignored.
 */
#include <unistd.h>

#include "platform/owned_handle.h"

namespace platform {

void CloseSystemHandle::operator()(intptr_t handle) const { close(static_cast<int>(handle)); }

}  // namespace platform
