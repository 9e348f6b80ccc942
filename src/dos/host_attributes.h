// What a host file carries besides its bytes: its identity (device, inode,
// size, time stamps) and its extended attributes, ACLs among them.
#pragma once

#include <sys/stat.h>

#include <string>

#include "dos/platform.h"

namespace dos {

FileIdentity IdentityOf(const struct stat& st);
// Whether any write permission bit is set: a file without one is read-only
// in the DOS sense.
inline bool HasWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }
// Gives the new file `to` the extended attributes of the file at `path`,
// and none it does not have. An attribute the process may not set is left;
// a full disk is failure 61.
int CopyAttributes(const std::string& path, int to);

}  // namespace dos
