// The host side of the archive: where its database lies and how it is made,
// and a host folder holding one disk's copy read as a drive for the run.
#pragma once

#include <string>

namespace dos {

// The database's host path: $DEVAZU_ARCHIVE, else
// $XDG_DATA_HOME/devazu/archive.sqlite3, XDG_DATA_HOME defaulting to
// ~/.local/share. Empty when neither that nor HOME is set.
std::string ArchiveDatabasePath();

// Whether there is a file at `path` (a database not yet made is empty).
bool ArchiveExists(const std::string& path);

// Makes the folders leading to `path` that are missing (mode 0700) and the
// database file itself when it is missing (empty, mode 0600, never through a
// link), so that the database and the files beside it that SQLite makes
// (which take its mode) are its owner's alone. Gives the reason it could
// not (the host's words), empty when all is in place.
std::string PrepareArchiveDatabase(const std::string& path);

// The host folder `folder` as drive `letter` for the rest of the run: a
// letter that no setting maps, so that no drive the user set up changes.
// 0 when `folder` is no folder (`reason` says why) or every letter is
// mapped. `real` gets the folder's absolute host path, and `last` its last
// component as a found name shows it, its case kept.
char LendDrive(const std::string& folder, std::string& real, std::string& last, std::string& reason);

}  // namespace dos
