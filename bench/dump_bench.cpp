// Times the dump and the register step on a combined table of the standard
// layout: 100,000 rows (goal 0.15 s for both) and 1,000,000 rows (goal at
// most 11 times the 100,000 figure). The table is written here as a plain
// dBASE III file in code page 1251. Prints the figures; no assertion.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/text_file.h"
#include "register/dump.h"
#include "register/register_writer.h"

namespace {

// One column of the written table: length is its byte width in every record, and decimals is
// copied into the descriptor as given.
struct Column {
  const char* name;
  char type;
  int length;
  int decimals;
};

// Column order is record order; the widths plus the deletion flag give a record of
// 1+6+20+20+20+9+30+11 = 117 bytes.
constexpr Column kStandard[] = {
    {"LCHET", 'N', 6, 0},  {"FAMILY", 'C', 20, 0}, {"NAME", 'C', 20, 0},  {"FATHER", 'C', 20, 0},
    {"OT_KOD", 'C', 9, 0}, {"NCHETA", 'C', 30, 0}, {"SUMMA", 'N', 11, 2},
};

// Stores v lowest byte first at s[at], s[at+1], ...; s must already reach that far, since bytes
// are assigned by index. For example, 100000 in 4 bytes becomes A0 86 01 00.
void PutLe(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Text longer than the column is cut to its first length bytes; N columns are padded with leading
// blanks, all others with trailing ones, so "1.00" in SUMMA becomes 7 blanks then "1.00".
std::string Field(const std::string& text, const Column& c) {
  std::string v = text.substr(0, c.length);
  if (c.type == 'N') return std::string(c.length - v.size(), ' ') + v;
  return v + std::string(c.length - v.size(), ' ');
}

// Builds the whole file in memory and writes it in one step; the header is 32 + 32 × 7 + 1 = 257
// bytes.
void WriteTable(const std::string& path, int rows) {
  const int columns = sizeof kStandard / sizeof kStandard[0];
  // The first byte of each record is the deletion flag.
  int recordLength = 1;
  for (const Column& c : kStandard) recordLength += c.length;
  const int headerLength = 32 + 32 * columns + 1;
  // Zero-filled, so each name is followed by a zero and all unset header and descriptor bytes stay
  // zero, including the field offsets at 12 to 15.
  std::string file(headerLength, '\0');
  file[0] = 0x03;
  file[1] = 126, file[2] = 1, file[3] = 1;
  // Record count (4 bytes), header length and record length (2 bytes each) at the offsets that
  // dbf_format.h gives them.
  PutLe(file, 4, rows, 4);
  PutLe(file, 8, headerLength, 2);
  PutLe(file, 10, recordLength, 2);
  file[29] = static_cast<char>(0xC9);  // code page 1251
  for (int i = 0; i < columns; ++i) {
    const size_t at = 32 + 32 * i;
    std::memcpy(&file[at], kStandard[i].name, std::strlen(kStandard[i].name));
    file[at + 11] = kStandard[i].type;
    file[at + 16] = static_cast<char>(kStandard[i].length);
    file[at + 17] = static_cast<char>(kStandard[i].decimals);
  }
  file[headerLength - 1] = 0x0D;
  // Row r takes the r % 3 entry of each list, so every third row has an empty patronymic.
  const std::string surnames[] = {Cp1251("ИВАНОВ"), Cp1251("ЩЕРБАКОВА-ЮЖНАЯ"), Cp1251("Ёлкин")};
  const std::string names[] = {Cp1251("ИВАН"), Cp1251("АННА-МАРИЯ"), Cp1251("Пётр")};
  const std::string fathers[] = {Cp1251("ИВАНОВИЧ"), Cp1251("ЭДУАРДОВНА"), ""};
  // Reserves room for the header, every record and the end mark; for 1,000,000 rows that is
  // 117,000,258 bytes, so the appends below never reallocate.
  file.reserve(file.size() + static_cast<size_t>(rows) * recordLength + 1);
  for (int r = 0; r < rows; ++r) {
    char amount[32];
    // r = 123456 gives "23456.56"; the longest value, "99999.99", fits the 11 bytes of SUMMA.
    std::snprintf(amount, sizeof amount, "%d.%02d", r % 100000, r % 100);
    char account[32];
    // Twelve fixed digits plus r padded to eight digits: 20 characters, within NCHETA's 30.
    std::snprintf(account, sizeof account, "408178100000%08d", r);
    const std::string values[] = {"181000",    surnames[r % 3], names[r % 3], fathers[r % 3],
                                  "7493/0165", account,         amount};
    // A blank flag marks the row as live.
    file += ' ';
    for (int i = 0; i < columns; ++i) file += Field(values[i], kStandard[i]);
  }
  file += '\x1A';
  WriteFileAtomically(path, file);
}

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best of `runs`: seconds for the dump, for the register, for both.
struct Figures {
  // Starting at 1e9 lets the first run's figures replace these values through std::min.
  double dump = 1e9, reg = 1e9, both = 1e9;
};

// both is the smallest per-run sum, which can be larger than best.dump plus best.reg when the two
// minimums come from different runs.
Figures Measure(const std::string& dir, int rows, int runs) {
  WriteTable(dir + "/mrg7493.dbf", rows);
  Database db(HostFileSystem());
  Figures best;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    DumpTable(db, "mrg7493.dbf", dir, dir + "/7493.txt", "dos", true);
    const double dump = Seconds(start);
    const auto middle = std::chrono::steady_clock::now();
    const RegisterSummary summary = WriteRegister(dir, false);
    const double reg = Seconds(middle);
    // A wrong count is only printed; the run's times are still kept.
    if (summary.RecordCount != rows) std::printf("wrong record count %d\n", summary.RecordCount);
    best.dump = std::min(best.dump, dump);
    best.reg = std::min(best.reg, reg);
    best.both = std::min(best.both, dump + reg);
  }
  std::printf("%9d rows: dump %.3f s, register %.3f s, both %.3f s\n", rows, best.dump, best.reg,
              best.both);
  return best;
}

}  // namespace

// The optional argument names the directory to work in (default: the
// temporary directory, TMPDIR or /tmp).
int main(int argc, char** argv) {
  // mkdtemp replaces the trailing XXXXXX in place, which is why a writable std::string buffer is
  // passed.
  std::string pattern =
      (argc > 1 ? std::string(argv[1]) : std::filesystem::temp_directory_path().string()) +
      "/dump_bench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  // The smaller size runs first, because the second goal is measured against its combined figure;
  // both runs share dir, and the second WriteTable replaces the table.
  const Figures small = Measure(dir, 100000, 3);
  const Figures large = Measure(dir, 1000000, 3);
  // A missed goal is only printed; main still returns 0.
  std::printf("goal: 100,000 rows within 0.150 s: %s\n", small.both <= 0.150 ? "met" : "MISSED");
  std::printf("goal: 1,000,000 rows within 11 x %.3f s = %.3f s: %.3f s, %s\n", small.both,
              11 * small.both, large.both, large.both <= 11 * small.both ? "met" : "MISSED");
  std::filesystem::remove_all(dir);
  return 0;
}
