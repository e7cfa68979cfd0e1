// What the Linux sides of the services read of a stat, one rule for all of them: the
// entry's identity (device and inode) and its kind. Defined in
// linux/file_identity_linux.cpp; Windows reads the same from a handle's information
// (windows/windows_handles.h).
#pragma once

#ifndef _WIN32
#include <sys/stat.h>

#include "platform/file_identity.h"

namespace platform {

FileIdentity IdentityOf(const struct stat& st);
EntryKind KindOf(mode_t mode);

}  // namespace platform
#endif
