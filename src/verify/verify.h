// The verification: whether a copy of a disk is still what its catalogue
// says. The folder's entries (or those of every catalogued folder of a
// drive's tree) are held against the records of its KORU.DIF, and each
// difference goes to standard output, one a line or one JSON object a line.
// Nothing is written on the drive.
#pragma once

#include "runtime/runtime.h"

enum class VerifyOutput {
  kLines,      // "missing", a TAB and the DOS path, in the console's charset
  kJsonLines,  // one JSON object a difference, in UTF-8
};

// What a verification gives: 0 when the copy matches, 1 when it differs, 2
// on trouble (a catalogue cut short, a folder that cannot be listed, a
// catalogue or tree file missing; each told on standard error, the rest
// compared all the same).
enum VerifyStatus : int { kVerifyMatches = 0, kVerifyDiffers = 1, kVerifyTrouble = 2 };

// The current folder against its KORU.DIF.
int VerifyFolder(RunContext& run, VerifyOutput output);
// Every folder of the tree file of drive `drive` (a letter) in tree order:
// besides the folders' entries, the folders of the tree that are not on the
// disk, and the folders on the disk under a catalogued folder that neither
// the tree nor a record names.
int VerifyDrive(RunContext& run, VerifyOutput output, char drive);
