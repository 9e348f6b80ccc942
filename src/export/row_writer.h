// What the exports write: the rows of rows/row_writer.h, one writer per
// output format.
#pragma once

#include <memory>

#include "export/export.h"
#include "json/record_json.h"
#include "rows/row_writer.h"

// Each writes to standard output through the run.
std::unique_ptr<RowWriter> MakeJsonLinesWriter(RunContext& run);
std::unique_ptr<RowWriter> MakeCsvWriter(RunContext& run);
std::unique_ptr<RowWriter> MakeHtmlWriter(RunContext& run);
