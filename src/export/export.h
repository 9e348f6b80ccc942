// The exports: every record of a catalogue, or of every catalogued folder of
// a drive, written to standard output as data for the tools of today (JSON
// Lines, CSV, or one HTML page to browse). Nothing is written on the drive.
#pragma once

#include <optional>
#include <string>

#include "runtime/runtime.h"

enum class ExportFormat { kJsonLines, kCsv, kHtml };

// The format a --export= value names ("jsonl", "csv", "html").
std::optional<ExportFormat> ExportFormatNamed(const std::string& name);

// The current folder's KORU.DIF. False when something could not be exported
// whole (told on standard error): the run's status is then 1.
bool ExportFolder(RunContext& run, ExportFormat format);
// Every folder of the tree file of drive `drive` (a letter, or 0 for none),
// in its order.
bool ExportDrive(RunContext& run, ExportFormat format, char drive);
