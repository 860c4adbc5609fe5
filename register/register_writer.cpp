#include "register/register_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/host_names.h"
#include "register/combined_columns.h"
#include "register/field_pad.h"
#include "register/run_files.h"
#include "register/text.h"

namespace {

const char kLineEnd[] = "\r\n";

// The values a record is made of.
enum Item {
  kSequence,
  kSubBranch,
  kSurname,
  kFirstName,
  kPatronymic,
  kAccount,
  kAmount,
  kCaption,
  kCount,
  kTotal,
  kFixed,
  kItemCount
};

// Where the register step reads an item in a dump line: the combined
// table's column, the first character of it that is read (1-based) and how
// many; the dump columns of each layout follow from the table's declaration.
struct DumpColumn {
  Item item;
  std::string_view column;
  int from;
  int length;
};

constexpr DumpColumn kDumpColumns[] = {
    {kSubBranch, "OT_KOD", 6, 4},  // characters 6..9 of OT_KOD, after "7493/"
    {kSurname, "FAMILY", 1, 20},    {kFirstName, "NAME", 1, 20},
    {kPatronymic, "FATHER", 1, 20}, {kAccount, "NCHETA", 1, 20},  // its first 20 characters
    {kAmount, "SUMMA", 1, 20},
};

constexpr int ReadStart(const DumpColumn& c, bool benefitLayout) {
  return DumpStart(c.column, benefitLayout) + c.from - 1;
}

constexpr size_t kReadCount = std::size(kDumpColumns);
using ReadStarts = std::array<int, kReadCount>;

constexpr ReadStarts StartsOf(bool benefitLayout) {
  ReadStarts starts{};
  for (size_t i = 0; i < kReadCount; ++i) starts[i] = ReadStart(kDumpColumns[i], benefitLayout);
  return starts;
}

constexpr ReadStarts kBenefitStarts = StartsOf(true);
constexpr ReadStarts kStandardStarts = StartsOf(false);
static_assert(kBenefitStarts[0] == 76 && kStandardStarts[0] == 90,
              "the sub-branch number stands in 76 to 79 (benefit) and 90 to 93 (standard)");

// How a value fills its field of the record.
enum class Fill {
  AsRead,      // copied unchanged, unpadded
  Padded,      // cut or blank-filled to the width
  Trimmed,     // trimmed, then padded
  Normalised,  // trimmed, brought to two decimals, then padded
};

struct RecordField {
  Item item;
  int width;
  bool rightAligned;
  Fill fill;
  std::string_view fixed;  // the text of a kFixed field
};

constexpr RecordField kRegisterRecord[] = {
    {kSequence, 10, false, Fill::Padded, {}},    // columns 1-10
    {kFixed, 5, false, Fill::Padded, "74930"},   // 11-15
    {kSubBranch, 4, false, Fill::AsRead, {}},    // 16-19
    {kFixed, 19, false, Fill::Padded, ""},       // 20-38, blanks
    {kSurname, 30, false, Fill::Padded, {}},     // 39-68
    {kFirstName, 30, false, Fill::Padded, {}},   // 69-98
    {kPatronymic, 30, false, Fill::Padded, {}},  // 99-128
    {kAccount, 25, true, Fill::Trimmed, {}},     // 129-153
    {kAmount, 23, true, Fill::Normalised, {}},   // 154-176
    {kFixed, 32, false, Fill::Padded, "810"},    // 177-208, "810" and blanks
};

constexpr RecordField kControlRecord[] = {
    {kCaption, 34, false, Fill::Padded, {}},  // columns 1-34
    {kCount, 7, true, Fill::Padded, {}},      // 35-41
    {kTotal, 15, true, Fill::Padded, {}},     // 42-56
};

using Values = std::array<std::string_view, kItemCount>;

template <size_t N>
void AppendRecord(std::string& out, const RecordField (&layout)[N], const Values& values) {
  size_t most = 0;
  for (const RecordField& f : layout)
    most += f.fill == Fill::AsRead ? values[f.item].size() : static_cast<size_t>(f.width);
  const size_t start = out.size();
  out.resize(start + most, ' ');
  char* at = out.data() + start;
  for (const RecordField& f : layout) {
    const std::string_view value = f.item == kFixed ? f.fixed : values[f.item];
    switch (f.fill) {
      case Fill::AsRead:
        std::copy_n(value.data(), value.size(), at);
        at += value.size();
        break;
      case Fill::Padded:
        at = PutPadded(at, value, f.width, f.rightAligned);
        break;
      case Fill::Trimmed:
        at = PutPadded(at, Trim(value), f.width, f.rightAligned);
        break;
      case Fill::Normalised: {
        // An amount read from a dump line is 20 characters at most
        // (kDumpColumns): with its ".00" it fits 64 bytes on the stack, no
        // allocation per record; a longer text is written on the heap.
        char small[64];
        std::string large;
        if (value.size() + 3 > sizeof small) large.resize(value.size() + 3);
        char* into = large.empty() ? small : large.data();
        at = PutPadded(at, NormalizeSumInto(value, into), f.width, f.rightAligned);
        break;
      }
    }
  }
  out.resize(static_cast<size_t>(at - out.data()));
}

void ReadDumpItems(std::string_view line, bool benefitLayout, Values& values) {
  const ReadStarts& starts = benefitLayout ? kBenefitStarts : kStandardStarts;
  for (size_t i = 0; i < kReadCount; ++i)
    values[kDumpColumns[i].item] = SubView(line, starts[i], kDumpColumns[i].length);
}

// The record of one dump line whose items are in `values`.
void AppendRegisterRecord(std::string& out, Values& values, int64_t sequence) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, sequence);
  values[kSequence] = std::string_view(digits, static_cast<size_t>(written.ptr - digits));
  AppendRecord(out, kRegisterRecord, values);
  values[kSequence] = {};
}

// The amount text in hundredths; a text that is no amount raises
// ConvertError naming the dump and the line.
int32_t Kopecks(std::string_view amount, const std::string& dumpPath, int64_t lineNumber) {
  int32_t kopecks = 0;
  if (KopecksOf(Trim(amount), kopecks)) return kopecks;
  try {
    return SumToKopecks(std::string(Trim(amount)));
  } catch (const ConvertError& e) {
    throw ConvertError(HostNameForDisplay(dumpPath) + ", line " + std::to_string(lineNumber) +
                       ": " + e.what());
  }
}

}  // namespace

std::string RegisterRecord(std::string_view dumpLine, int64_t sequence, bool benefitLayout) {
  Values values{};
  ReadDumpItems(dumpLine, benefitLayout, values);
  std::string out;
  AppendRegisterRecord(out, values, sequence);
  return out;
}

std::string ControlRecord(int64_t recordCount, std::string_view totalText) {
  static const std::string caption = Utf8ToCp866("Зачисления dbf файлов         9999");
  Values values{};
  const std::string count = std::to_string(recordCount);
  values[kCaption] = caption;
  values[kCount] = count;
  values[kTotal] = totalText;
  std::string out;
  AppendRecord(out, kControlRecord, values);
  return out;
}

std::string TotalText(int64_t hundredths) {
  const bool negative = hundredths < 0;
  const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(hundredths)
                                      : static_cast<uint64_t>(hundredths);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  const size_t split = digits.size() - 2;
  return (negative ? "-" : "") + digits.substr(0, split) + "." + digits.substr(split);
}

RegisterSummary WriteRegister(std::string directory, bool benefitLayout, FileSystem& fs) {
  const std::string dumpPath = JoinPath(directory, kDumpFile);
  LineFileReader dump(dumpPath, fs);

  // The register goes to a temporary file that replaces 74931.txt only at
  // the commit; an error before it leaves the earlier register as it was.
  AtomicFileWriter registerFile(JoinPath(directory, kRegisterFile), fs);
  Sha256 registerDigest;
  std::string block;
  block.reserve(AtomicFileWriter::kBlockSize + 4096);
  int64_t total = 0;
  int64_t count = 0;
  for (std::string_view line; dump.Next(line);) {
    if (++count > std::numeric_limits<int32_t>::max())
      throw Error(HostNameForDisplay(dumpPath) + ": too many lines for one register");
    Values values{};
    ReadDumpItems(line, benefitLayout, values);
    AppendRegisterRecord(block, values, count);
    block += kLineEnd;
    total += Kopecks(values[kAmount], dumpPath, count);
    if (block.size() >= AtomicFileWriter::kBlockSize) {
      registerDigest.Update(block);
      registerFile.Append(block);
      block.clear();
    }
  }
  registerDigest.Update(block);
  registerFile.Append(block);
  registerFile.Commit();

  RegisterSummary summary;
  summary.RecordCount = static_cast<int32_t>(count);
  summary.TotalText = TotalText(total);
  summary.Digests.Register = registerDigest.Finish();
  const std::string control = ControlRecord(summary.RecordCount, summary.TotalText) + kLineEnd;
  WriteFileAtomically(JoinPath(directory, kControlFile), control, fs);
  summary.Digests.Control = Sha256Of(control);
  return summary;
}
