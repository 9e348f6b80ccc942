// KORU.DIF bytes through the exports. Every JSON line parses, and its
// record made back into bytes (each text from its hex when it has one, else
// its UTF-8 in CP932) gives, record after record, the catalogue's bytes after
// its header: nothing is lost. The CSV and the page end as the JSON does,
// and the page's data holds no "<", ">" or "&" of its own.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/cp932.h"
#include "fuzz_support.h"

namespace {

// Aborts, naming the line, when `holds` does not.
#define Check(holds) \
  do { \
    if (!(holds)) { \
      std::fprintf(stderr, "fuzz_export.cpp:%d: %s does not hold\n", __LINE__, #holds); \
      std::abort(); \
    } \
  } while (0)

std::string Unhex(const rapidjson::Value& v) {
  const std::string hex(v.GetString(), v.GetStringLength());
  Check(hex.size() % 2 == 0);
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// A text's bytes: from its hex, or its UTF-8 converted back.
std::string Bytes(const rapidjson::Document& row, const std::string& key) {
  const std::string hexKey = key + "_hex";
  if (row.HasMember(hexKey.c_str())) return Unhex(row[hexKey.c_str()]);
  const rapidjson::Value& v = row[key.c_str()];
  std::string sjis;
  Check(dos::Utf8ToCp932(std::string(v.GetString(), v.GetStringLength()), sjis));
  return sjis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dif(reinterpret_cast<const char*>(data), size);
  FuzzWrite("KORU.DIF", dif);

  const RunResult jsonl = FuzzRun({"--export=jsonl"});
  std::string records;
  std::size_t rows = 0;
  for (std::size_t start = 0, end; (end = jsonl.data.find('\n', start)) != std::string::npos; start = end + 1) {
    rapidjson::Document row;
    row.Parse(jsonl.data.data() + start, end - start);
    Check(!row.HasParseError() && row.IsObject());
    records += Bytes(row, "name") + "\n" + Bytes(row, "ext") + "\n" + Bytes(row, "title") + "\n";
    records += Unhex(row["info"]);
    records += static_cast<char>(row["flag"].GetUint());
    records += static_cast<char>(row["kind"].GetUint());
    if (row.HasMember("tail")) records += static_cast<char>(row["tail"].GetUint());
    if (row.HasMember("mark")) records += static_cast<char>(row["mark"].GetUint());
    ++rows;
  }
  Check(dif.size() >= 107 ? dif.compare(107, records.size(), records) == 0 : records.empty());
  // Whole unless the file ends inside a record, which standard error tells.
  Check(jsonl.status == (jsonl.err.empty() ? 0 : 1));

  const RunResult csv = FuzzRun({"--export=csv"});
  Check(csv.status == jsonl.status && csv.err == jsonl.err);
  if (rows == 0) Check(csv.data.find("\r\n") == csv.data.size() - 2);

  const RunResult page = FuzzRun({"--export=html"});
  Check(page.status == jsonl.status);
  const std::string open = "id=\"catalogue\">";
  const std::size_t from = page.data.find(open) + open.size();
  const std::size_t to = page.data.find("</script>", from);
  Check(to != std::string::npos && page.data.find_first_of("<>&", from) == to);
  return 0;
}
