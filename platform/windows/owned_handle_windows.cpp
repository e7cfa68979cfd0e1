/*
 * Turns a handle kept as a pointer-sized integer back into a HANDLE and closes it.
 */
#include <windows.h>

#include "platform/owned_handle.h"

namespace platform {

void CloseSystemHandle::operator()(intptr_t handle) const {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace platform
