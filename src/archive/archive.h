// The archive of many disks: each disk's catalogues read from a host folder
// into one database, listed, removed, and searched without the disk.
#pragma once

#include <optional>
#include <string>

#include "runtime/runtime.h"

// Adds the disk whose copy is the host folder `folder` (host bytes) under
// `label` (Shift-JIS; the folder's last component when none), in place of
// a disk of that label. Its status: 0, or 1 when something was not added.
int AddDisk(RunContext& run, const std::string& folder, const std::optional<std::string>& label);
// One line per disk: label, folders, records, host folder, time added.
int ListDisks(RunContext& run);
int RemoveDisk(RunContext& run, const std::string& label);
// Every record whose "NAME.EXT" or title holds `text` (Shift-JIS), as a
// line or (`jsonLines`) as the export's object with the disk's label and
// host folder. Status 0 for a hit, 1 for none, 2 for trouble.
int FindInArchive(RunContext& run, const std::string& text, bool jsonLines);
