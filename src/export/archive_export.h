// The whole archive as one export: every disk of the database, each of its
// folders with its records, as JSON Lines, CSV or one HTML page on standard
// output, the rows of the drive exports with the disk's label and host
// folder beside them. Read from the database alone: no disk need be there.
#pragma once

#include <memory>

#include "export/export.h"
#include "export/row_writer.h"

// False when the database could not be read (told on standard error): the
// run's status is then 1. No archive yet is an empty one.
bool ExportArchive(RunContext& run, ExportFormat format);

// The writers of the archive's rows, to standard output through the run.
std::unique_ptr<RowWriter> MakeArchiveJsonLinesWriter(RunContext& run);
std::unique_ptr<RowWriter> MakeArchiveCsvWriter(RunContext& run);
std::unique_ptr<RowWriter> MakeArchiveHtmlWriter(RunContext& run);
