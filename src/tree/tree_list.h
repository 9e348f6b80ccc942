// The drive tree list: the folder tree of a drive's KORUTREE.DAT written out
// as a text file of full folder paths, one per line, and read back one
// folder text at a time.
#pragma once

#include <functional>
#include <string>

#include "runtime/runtime.h"

// The root path of drive `drive` ("C:\"); ":\" for no drive (0).
std::string DriveRoot(char drive);

// What BuildTreeList made: whether the tree list was written, the root path
// of the drive its lines begin with, and the name it was made under.
struct TreeList {
  bool built = false;
  std::string root;
  dos::Path path;
};

// Writes the tree list from the KORUTREE.DAT at the root of drive `drive`
// (a letter, or 0 for none), as a new temporary file of a name of its own in
// the folder of `near` (and it is removed at any end of the run). Not built
// when the tree file is missing: the bell and the not-found line have been
// shown and the run is to end. A tree list that cannot be created is a
// ProgramFailure.
TreeList BuildTreeList(RunContext& run, char drive, const dos::Path& near);

// The next folder text of an open tree list, read as one comma-delimited
// field: leading spaces skipped; a value in double quotes runs to the closing
// quote (or the line's end) and the rest up to a comma or the line's end is
// skipped; any other value ends at a comma or the line's end and loses its
// trailing ASCII and full-width spaces. A comma leaves what follows it for
// the next read. Reading when no byte is left is failure 62.
std::string ReadFolderText(RunContext& run, FileNumber list);
// The same into `value`, whose room is kept.
void ReadFolderText(RunContext& run, FileNumber list, std::string& value);

// True when the folder text `folder` lies on the drive whose root path is
// `root` ("C:\"): it begins with that root.
bool FolderOnDrive(const std::string& folder, const std::string& root);

// Every folder of an open tree list in its order, as the drive report walks
// them: each folder text normalised (upper-cased, ending in "\") and handed
// to `visit`. A piece that does not lie on the drive whose root path is
// `root` (a tree name holding a comma, a quote or a line end has split its
// line) is told on standard error and passed over. At least one folder text
// is read: a list without any is failure 62.
void WalkTreeFolders(RunContext& run, FileNumber list, const std::string& root,
                     const std::function<void(const std::string& folder)>& visit);

// The one line telling that the tree list at `path` cannot be created or
// opened (Shift-JIS).
std::string TreeListFailureMessage(const dos::Path& path);
