// The run's messages: the console lines, standard error (a failure of the
// run's own told there), the texts of failure numbers and of paths as the
// user is shown them.
#include <string>

#include "dos/cp932.h"
#include "dos/drive_map.h"
#include "runtime/runtime.h"

std::string ShownPath(const dos::Path& path) { return dos::Host().FullPath(path); }

std::string FailureText(int number) {
  const char* what;
  switch (number) {
    case 5: what = "不正な関数呼び出しです"; break;
    case 7: what = "メモリが足りません"; break;
    case 52: what = "ファイル名またはファイル番号が不正です"; break;
    case 53: what = "ファイルが見つかりません"; break;
    case 57: what = "デバイス入出力エラーです"; break;
    case 58: what = "同じ名前のファイルが既にあります"; break;
    case 61: what = "ディスクがいっぱいです"; break;
    case 62: what = "ファイルの終わりを越えて読もうとしました"; break;
    case 70: what = "書き込みが禁止されています"; break;
    case 71: what = "ディスクの準備ができていません"; break;
    case 75: what = "パスまたはファイルにアクセスできません"; break;
    case 76: what = "パスが見つかりません"; break;
    default: what = "予期しないエラーです"; break;
  }
  return dos::Sjis(what);
}

namespace {
// Whether console lines go to standard error: the console's own place, like
// the platform's, is the process's.
bool g_consoleToError = false;
}  // namespace

void SendConsoleToStandardError(bool toError) { g_consoleToError = toError; }

void ConsoleText(const std::string& bytes) {
  if (g_consoleToError) {
    dos::Host().ErrorWrite(bytes);
  } else {
    dos::Host().ConsoleWrite(bytes);
  }
  CheckStopKey();
}

void ConsoleLine(const std::string& text) {
  // One line's room kept from line to line.
  thread_local std::string line;
  line.assign(text).push_back('\n');
  ConsoleText(line);
}

void ErrorLine(const std::string& text) { dos::Host().ErrorWrite(text + "\n"); }

std::string DriveProblemLine(char letter) {
  const int state = dos::Host().DriveState(letter);
  if (state == dos::kOk) return std::string();
  const std::string drive(1, letter);
  const std::string variable = dos::DriveVariable(letter);
  if (state == dos::kNotReady) {
    return dos::Sjis("DEVAZU: ドライブ ") + drive + dos::Sjis(": は割り当てられていません（環境変数 ") + variable +
           dos::Sjis(" で割り当てます）。");
  }
  return dos::Sjis("DEVAZU: ドライブ ") + drive + dos::Sjis(": の環境変数 ") + variable +
         dos::Sjis(" が指すフォルダがありません。");
}

std::string UnreadableLine(const dos::Path& path) {
  return dos::Sjis("DEVAZU: ") + ShownPath(path) + dos::Sjis(" はありますが、読むことができません。");
}

void RunContext::TellFailure(const std::string& text) {
  ErrorLine(text);
  failed_ = true;
}
