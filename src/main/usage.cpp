#include "main/usage.h"

#include "dos/cp932.h"
#include "runtime/runtime.h"

const std::vector<std::string>& UsageLines() {
  // The lambda runs on the first call only, so the conversion is done once; the reference returned
  // stays valid for later callers.
  static const std::vector<std::string> lines = [] {
    const char* utf8[] = {
        "- DEVAZU Version1.21 -",
        "",
        "   none         ｶﾚﾝﾄﾃﾞｨﾚｸﾄﾘのKORU.DIFのﾃﾞｰﾀをﾃｷｽﾄﾌｧｲﾙ化します",
        "   /NF          関連ﾌｧｲﾙ情報を省略します",
        "   /T=[drive]   [drive]内の全KORU.DIFのﾃﾞｰﾀをﾃｷｽﾄﾌｧｲﾙ化します(要KORUTREE.DAT)",
        "   /NT=[drive]  /Tの関連ﾌｧｲﾙ情報出力を省略したものです(要KORUTREE.DAT)",
        "   /IFF         ｶﾚﾝﾄﾃﾞｨﾚｸﾄﾘの.IFFﾌｧｲﾙをKORU.DIFに組み込みます",
        "   /IFF2        KORU.DIFと.IFFﾌｧｲﾙの日時比較を行う /IFF です",
        "   /CHK=[file]  .CPLﾌｧｲﾙに記録されているﾃﾞｰﾀが存在するかどうかをﾁｪｯｸします",
        "   [filename]   .CPLﾌｧｲﾙの記録されているﾃﾞｰﾀが存在するかどうかをﾁｪｯｸします",
    };
    std::vector<std::string> out;
    for (const char* line : utf8) out.push_back(dos::Sjis(line));
    return out;
  }();
  return lines;
}

void ShowUsage() {
  for (const std::string& line : UsageLines()) ConsoleLine(line);
}

const std::vector<std::string>& HostHelpLines() {
  // Plain ASCII, so that it reads the same through a pipe (Shift-JIS) as on
  // a terminal (UTF-8).
  static const std::vector<std::string> lines = {
      "On this host:",
      "  DEVAZU_DRIVE_D=/srv/disks/d  drive D: is that folder (any letter A to Z);",
      "                               a drive without a variable is not ready",
      "  TMP, else TEMP               the temporary folder: a host folder (/tmp), or",
      "                               a DOS path (T:\\); neither: $TMPDIR, else /tmp",
      "  DEVAZU_CONSOLE_CHARSET       utf-8 or cp932 for standard output and error;",
      "                               unset: UTF-8 on a UTF-8 terminal, else the",
      "                               Shift-JIS bytes (as through a pipe)",
      "  DEVAZU_REPORT_CHARSET        cp932 (default) or utf-8 for DEVAZU.txt,",
      "                               DEVAZU_T.txt and .eck reports",
      "  DEVAZU_IFF_CHARSET           cp932 (default) or utf-8 for a description",
      "                               file that reads as either",
      "  DEVAZU_ARCHIVE               the archive's database; unset:",
      "                               $XDG_DATA_HOME/devazu/archive.sqlite3",
      "                               (~/.local/share when XDG_DATA_HOME is unset)",
      "Options beginning with -- count in any position, their word values in any",
      "case; beside them stands the one drive, merge or list they take.",
      "Exit status: 0 normal end, the not-found messages included; 1 failure, told",
      "in one line on standard error; 2 a command line refused; SIGINT, SIGTERM,",
      "SIGHUP and SIGPIPE end the run by that signal. --find: 0 found, 1 nothing",
      "found, 2 trouble. --verify: 0 the copy matches, 1 it differs, 2 trouble.",
      "Messages and modes: man devazu; the files, byte by byte: man 5 devazu",
  };
  return lines;
}

void ShowHelp() {
  ShowUsage();
  ConsoleLine("");
  // The host's own options, in the usage screen's layout; in English like
  // the rest of the host part.
  for (const char* line : {"   --export=jsonl [/T=drive]  every record of KORU.DIF as JSON Lines on standard output",
                           "   --export=csv [/T=drive]    the same as CSV (UTF-8, RFC 4180)",
                           "   --export=html [/T=drive]   one HTML page: the folder tree and a search",
                           "   --verify [/T=drive]        KORU.DIF against the files and folders there, a line a difference",
                           "   --verify --export=jsonl    those differences as JSON Lines",
                           "   --dry-run /IFF (/IFF2)     what the merge would change, record by record; writes nothing",
                           "   --report=file [/NF|/T=drive|list]  the report to that host file (- standard",
                           "                              output, the messages then to standard error), not the drive",
                           "   --archive-add=folder [--label=name]  a disk's copied folder into the archive",
                           "   --archive-list             the disks of the archive, one a line",
                           "   --archive-remove=name      a disk out of the archive",
                           "   --find=text [--export=jsonl]  names and titles on every disk of the archive",
                           "   --archive-export=jsonl|csv|html  the whole archive, as the exports write a drive",
                           ""}) {
    ConsoleLine(line);
  }
  for (const std::string& line : HostHelpLines()) ConsoleLine(line);
}
