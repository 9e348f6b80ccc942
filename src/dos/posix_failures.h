// How host errno values become DOS failure numbers.
#pragma once

namespace dos {

// For an open for reading, a read, a folder lookup.
int ReadFailure(int err);
// For a create, a write, a delete or a rename.
int WriteFailure(int err);

}  // namespace dos
