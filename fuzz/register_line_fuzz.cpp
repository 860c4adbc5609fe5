// libFuzzer entry for the register step's reading of one dump line: the
// input is a line (any bytes). Its register record in both layouts must be
// 204 characters plus the sub-branch code (at most 4), and its amount,
// taken as the register step takes it, converts or raises ConvertError;
// the register's in-place readings of an amount agree with the general ones.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "register/register_writer.h"
#include "register/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  for (const bool benefit : {false, true}) {
    const std::string record = RegisterRecord(line, static_cast<int64_t>(size) + 1, benefit);
    if (record.size() < 204 || record.size() > 208) __builtin_trap();
  }
  const std::string amount(Trim(SubString(line, 126, 20)));
  for (const std::string& text : {line, amount}) {
    // The register reads amounts with KopecksOf: it must answer as
    // SumToKopecks does, raising where it answers false.
    int32_t quick = 0;
    const bool read = KopecksOf(text, quick);
    try {
      if (SumToKopecks(text) != quick || !read) __builtin_trap();
    } catch (const ConvertError&) {
      if (read) __builtin_trap();
    }
    std::string buffer(text.size() + 3, '?');
    if (NormalizeSumInto(text, buffer.data()) != NormalizeSum(text)) __builtin_trap();
  }
  (void)ControlRecord(static_cast<int64_t>(size), line);
  return 0;
}
