/*
 * Maps errno values to failure numbers through one switch for reading and one for writing; values
 * not listed become 57.
 */
#include "dos/posix_failures.h"

#include <cerrno>

#include "dos/platform.h"

namespace dos {

int ReadFailure(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ELOOP: return kPathNotFound;
    case EACCES: case EPERM: case EISDIR: return kAccess;
    case ENAMETOOLONG: return kBadName;
    default: return kDeviceIo;
  }
}

int WriteFailure(int err) {
  switch (err) {
    case ENOSPC: case EFBIG: case EDQUOT: return kDiskFull;
    // EACCES gives 70 here but 75 from ReadFailure, so the caller must choose the function by
    // operation.
    case EROFS: case EACCES: case EPERM: return kWriteProtected;
    case EISDIR: return kAccess;
    case ENOENT: case ENOTDIR: case ELOOP: return kPathNotFound;
    case EEXIST: case ENOTEMPTY: return kFileExists;
    case ENAMETOOLONG: return kBadName;
    default: return kDeviceIo;
  }
}

}  // namespace dos
