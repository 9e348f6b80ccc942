// The drive tree list: the folder tree of a drive's KORUTREE.DAT written out
// as a text file of full folder paths, one per line, and read back one
// folder text at a time.
#pragma once

#include <string>

#include "main/runtime.h"

// Appends ":\" to TargetDrive and writes the tree list from the drive's
// KORUTREE.DAT, as a new temporary file of a name of its own in the folder
// of TreeListPath, which then names it (and it is removed at any end of the
// run). Returns false when the
// tree file is missing: the bell and the not-found line have been shown and
// the run is to end. A tree list that cannot be created is a ProgramFailure.
bool BuildTreeList();

// The next folder text of an open tree list, read as one comma-delimited
// field: leading spaces skipped; a value in double quotes runs to the closing
// quote (or the line's end) and the rest up to a comma or the line's end is
// skipped; any other value ends at a comma or the line's end and loses its
// trailing ASCII and full-width spaces. A comma leaves what follows it for
// the next read. Reading when no byte is left is failure 62.
std::string ReadFolderText(FileNumber list);

// True when the folder text `folder` lies on the drive whose root path is
// `root` ("C:\"): it begins with that root.
bool FolderOnDrive(const std::string& folder, const std::string& root);

// The one line telling that the tree list at `path` cannot be created or
// opened (Shift-JIS).
std::string TreeListFailureMessage(const std::string& path);
