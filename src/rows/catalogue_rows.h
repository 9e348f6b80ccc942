// Reading catalogues into rows: one folder's KORU.DIF, and the folders of a
// drive's tree list one after the other, as the drive report reads them.
#pragma once

#include <functional>
#include <string>

#include "rows/row_writer.h"
#include "runtime/runtime.h"
#include "tree/tree_list.h"

// One folder's catalogue, open as `file` (closed here), named in messages
// as `shown`: its title and every record to `writer`, between BeginFolder
// and EndFolder. False when it ends inside a record: its records up to there
// are written and one line on standard error names it.
bool ReadCatalogueRows(RunContext& run, RowWriter& writer, ExportedFolder& folder, FileNumber file,
                       const std::string& shown);

// The folder's own name and level, from its path under the drive's root
// path `root` ("C:\").
void NameFolder(ExportedFolder& folder, const std::string& root);

// Each folder of the open tree list `list` (made by BuildTreeList as `tree`)
// in its order, its path, name and level set, to `each`. A folder text that
// does not lie on the tree's drive is passed by with one standard-error
// line, naming it as `shownRoot` followed by what comes after the drive.
void ForEachTreeFolder(RunContext& run, FileNumber list, const TreeList& tree, const std::string& shownRoot,
                       const std::function<void(ExportedFolder& folder)>& each);
