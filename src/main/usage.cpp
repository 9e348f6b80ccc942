#include "main/usage.h"

#include "dos/cp932.h"
#include "runtime/runtime.h"

const std::vector<std::string>& UsageLines() {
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
