/*
 * Tests the atomic writer (WriteFileAtomically and AtomicFileWriter) and the line reader
 * (LineFileReader and ReadFileBytes) in a fresh temporary directory per test. The fixture puts and
 * gets raw bytes and lists the directory's entries, so each test checks the content and also that
 * no temporary is left behind. FailingFileSystem makes one step of a write fail, and ShortReads
 * returns 1 to 7 bytes per read so that line breaks land on read edges. Error checks test only the
 * message's prefix, such as "Cannot create file <path>: ".
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_system_fake.h"

#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  // Path("") gives the directory plus a trailing "/", which the unwritable-target test uses as a
  // target that names the directory itself.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
  }
  std::string Get(const std::string& name) const { return ReadBytes(Path(name)); }
  // Lists only the top level, and directories count as entries too; comparing the whole set proves
  // that no temporary file was left.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  TempDir tmp_;
  // Uses tmp_, so tmp_ must stay declared above dir_; members are constructed in declaration
  // order.
  std::string dir_ = tmp_.Path().string();
};

TEST_F(TextFileTest, WritesTheExactBytesAndReplacesAnEarlierFile) {
  // The explicit length of 9 is needed because the literal holds a NUL; the 3 MiB of 'x' make the
  // content larger than one write buffer.
  const std::string bytes = std::string("line\r\n\0\x80\xFF", 9) + std::string(3 << 20, 'x');
  Put("out.txt", "earlier content");
  WriteFileAtomically(Path("out.txt"), bytes);
  EXPECT_EQ(Get("out.txt"), bytes);
  // Only the target is left: the earlier content is replaced and the temporary has been renamed
  // away.
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});

  WriteFileAtomically(Path("empty.txt"), "");
  EXPECT_EQ(fs::file_size(Path("empty.txt")), 0u);

  // On hosts that have mode bits, the new file gets 0666 with the mask's bits cleared; a mask of
  // 022 gives 0644.
  if (const auto mask = CreationMask()) {  // hosts with permission bits
    const auto perms = static_cast<unsigned>(fs::status(Path("empty.txt")).permissions());
    EXPECT_EQ(perms & 0777, 0666 & ~*mask);
  }
}

// A run killed between the creation of a temporary and its rename leaves
// the temporary; writing the same target again removes it, and only it.
TEST_F(TextFileTest, TemporariesOfAKilledRunAreRemovedWhenTheTargetIsWritten) {
  // Only a regular file named "." + target + ".tmp-" + six characters (Ab12Cd, 000000) is removed;
  // each name here differs in one respect and must survive.
  const std::set<std::string> kept = {
      ".out.txt.tmp-abc",       // not a name the writer makes
      ".out.txt.tmp-abcdefg",   // one letter too many
      ".other.txt.tmp-Ab12Cd",  // another target's
      "out.txt.tmp-Ab12Cd",     // no leading dot
      ".out.txt.tmp-dir123",    // a directory
  };
  // The directory entry is made by create_directory below, not written as a file.
  for (const std::string& name : kept)
    if (name != ".out.txt.tmp-dir123") Put(name, "keep");
  fs::create_directory(Path(".out.txt.tmp-dir123"));
  Put(".out.txt.tmp-Ab12Cd", "stale half of an earlier run");
  Put(".out.txt.tmp-000000", "stale");
  WriteFileAtomically(Path("out.txt"), "new");
  std::set<std::string> expected = kept;
  expected.insert("out.txt");
  // Both stale six-character temporaries are gone, and everything in kept stays.
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Get("out.txt"), "new");
}

TEST_F(TextFileTest, StreamsAppendsAndCommitsAtTheEnd) {
  Put("out.txt", "earlier");
  std::string expected;
  {
    AtomicFileWriter writer(Path("out.txt"));
    // 20000 lines of about 107 bytes each, roughly 2 MB, force many buffer flushes before the
    // commit.
    for (int i = 0; i < 20000; ++i) {
      const std::string line = std::to_string(i) + std::string(100, 'a') + "\r\n";
      writer.Append(line);
      expected += line;
    }
    writer.Append(std::string(2 << 20, 'b'));  // larger than the buffer
    expected += std::string(2 << 20, 'b');
    EXPECT_EQ(Get("out.txt"), "earlier");  // untouched until the commit
    // Commit runs before the writer's destructor, and destroying a committed writer must not undo
    // the rename.
    writer.Commit();
  }
  EXPECT_EQ(Get("out.txt"), expected);
  // A single entry shows the temporary did not outlive the commit.
  EXPECT_EQ(Names().size(), 1u);
}

TEST_F(TextFileTest, AWriterDroppedWithoutCommitLeavesTheEarlierFile) {
  Put("out.txt", "earlier");
  {
    AtomicFileWriter writer(Path("out.txt"));
    // 3 MiB ensures bytes have already reached the temporary on disk when the writer is destroyed
    // without Commit.
    writer.Append(std::string(3 << 20, 'x'));
  }
  EXPECT_EQ(Get("out.txt"), "earlier");
  EXPECT_EQ(Names(), std::set<std::string>{"out.txt"});
}

TEST_F(TextFileTest, AFailureAnywhereLeavesTheEarlierFileWholeAndNoTemporary) {
  using At = FailingFileSystem::FailAt;
  // Each case fails at one step, or for writes after `after` bytes, and every case must end with
  // the earlier file intact.
  const struct {
    At at;
    size_t after;
    const char* what;
  } cases[] = {
      {At::Create, 0, "temporary cannot be made"},
      {At::Write, 0, "first write fails"},
      {At::Write, 5, "fails after 5 bytes"},
      {At::Write, (1 << 20) + 17, "fails after the first buffer"},
      {At::Reserve, 0, "space for a large file cannot be reserved (a full disk)"},
      {At::Close, 0, "flush at close fails"},
      {At::Rename, 0, "rename fails"},
  };
  // 3 MiB passes the (1 << 20) + 17 failure point and is large enough to take the path that
  // reserves space.
  const std::string bytes(3 << 20, 'n');
  for (const auto& c : cases) {
    // Rewritten each round, so a case that clobbered the file cannot pass unnoticed in the next
    // one.
    Put("out.txt", "earlier");
    // A fresh fake per case starts faults at zero; faults == 1 shows the chosen step was reached
    // and failed exactly once.
    FailingFileSystem failing;
    failing.fail_at = c.at;
    failing.fail_after_bytes = c.after;
    try {
      WriteFileAtomically(Path("out.txt"), bytes, failing);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const InOutError& e) {
      // rfind(prefix, 0) == 0 is a starts-with test: the message must name the target, not the
      // temporary.
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file " + Path("out.txt") + ": ", 0), 0u)
          << e.what();
    }
    EXPECT_EQ(failing.faults, 1) << c.what;
    EXPECT_EQ(Get("out.txt"), "earlier") << c.what;
    EXPECT_EQ(Names(), std::set<std::string>{"out.txt"}) << c.what;
  }
}

TEST_F(TextFileTest, AnUnwritableDirectoryIsReportedByThePathGiven) {
  Put("plain", "a regular file");
  // The three targets are a missing parent directory, a parent that is a regular file, and an
  // empty name that resolves to the directory itself.
  for (const std::string& path : {Path("missing/out.txt"), Path("plain/out.txt"), Path("")}) {
    try {
      WriteFileAtomically(path, "data");
      ADD_FAILURE() << path << ": no error";
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file " + path + ": ", 0), 0u)
          << e.what();
    }
  }
  // No temporary is left in the directory after any of the failures.
  EXPECT_EQ(Names(), std::set<std::string>{"plain"});
}

// Host names are UTF-8 here, or 866 bytes from a DOS archive; messages are
// 1251 text and show either as its letters.
TEST_F(TextFileTest, CyrillicNamesShowAsTheirLettersInTheMessages) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
#ifdef _WIN32
      // Names are 1251 at the Windows boundary already: shown as they are.
      {Path(Cp1251("Нет/Пенсии.txt")), Path(Cp1251("Нет/Пенсии.txt"))},
#else
      {Path("Нет/Пенсии.txt"), Cp1251(Path("Нет/Пенсии.txt"))},
      {Path(Utf8ToCp866("ПОСОБИЕ") + "/74931.txt"), Path(Cp1251("ПОСОБИЕ") + "/74931.txt")},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf([&] {
                WriteFileAtomically(c.path, "data");
              }).rfind("Cannot create file " + c.shown + ": ", 0),
              0u)
        << c.shown;
    // Reading must show the name the same way as writing does.
    EXPECT_EQ(
        MessageOf([&] { ReadFileBytes(c.path); }).rfind("Cannot open file " + c.shown + ": ", 0),
        0u)
        << c.shown;
  }
}

TEST_F(TextFileTest, ReadingAMissingFileOrADirectoryNamesThePath) {
  // On non-Windows hosts a directory opens but its read fails, hence "Cannot read" there.
  const std::pair<std::string, std::string> cases[] = {
      {Path("missing.txt"), "Cannot open file " + Path("missing.txt") + ": "},
#ifdef _WIN32
      {dir_, "Cannot open file " + dir_ + ": "},  // Windows opens no folder as a file
#else
      {dir_, "Cannot read file " + dir_ + ": "},
#endif
  };
  for (const auto& [path, message] : cases) {
    try {
      ReadFileBytes(path);
      ADD_FAILURE() << path;
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
    // The line reader must fail with the same message no later than its first Next.
    try {
      LineFileReader reader(path);
      std::string_view line;
      reader.Next(line);
      ADD_FAILURE() << path;
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  LineFileReader reader(path);
  // Each view is copied into a string before the next call to Next.
  for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
  return lines;
}

TEST_F(TextFileTest, ReadsLinesBrokenByCrLfOrCrLf) {
  using Lines = std::vector<std::string>;
  // substr(1) puts a CR as the last byte of the first block, so its LF or second CR arrives in the
  // next block.
  const std::string block(1 << 20, 'a');  // the reader's block size
  // CR LF, LF and a lone CR each end a line, and a trailing break adds no empty line; "a\r\r\nb"
  // is a lone CR followed by a CR LF.
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r", {"a"}},
      {block.substr(1) + "\r\nb", {block.substr(1), "b"}},      // CR LF across two blocks
      {block.substr(1) + "\r\rb", {block.substr(1), "", "b"}},  // CR CR across two blocks
      {block + block + "x\ny", {block + block + "x", "y"}},     // a line over two blocks
  };
  for (const auto& [bytes, lines] : cases) {
    Put("in.txt", bytes);
    EXPECT_EQ(LinesOf(Path("in.txt")), lines) << bytes.substr(0, 20);
  }
  // Many short lines broken by CR alone.
  std::string crOnly;
  // 300000 breaks in 1.5 MB make many lone CRs fall on block edges.
  for (int i = 0; i < 300000; ++i) crOnly += "line\r";
  Put("in.txt", crOnly);
  EXPECT_EQ(LinesOf(Path("in.txt")).size(), 300000u);
}

}  // namespace

// Reads of 1 to 7 bytes at a time, as from a pipe: a break may fall on any
// edge of a read.
class ShortReads : public FileSystemWrapper {
 public:
  ShortReads() : FileSystemWrapper(HostFileSystem()) {}
  int Read(FileHandle h, char* d, size_t capacity, size_t& got) override {
    // From 0 the read size cycles 1, 2, ..., 7, 1, ...
    next_ = next_ % 7 + 1;
    // Capped at capacity so that a read never exceeds the caller's buffer.
    return FileSystemWrapper::Read(h, d, std::min(capacity, next_), got);
  }

 private:
  size_t next_ = 0;
};

TEST_F(TextFileTest, ReadsTheSameLinesWhenEachReadBringsAFewBytes) {
  using Lines = std::vector<std::string>;
  std::string many;
  Lines manyLines;
  for (int i = 0; i < 20000; ++i) {
    // i % 3 cycles through CR, LF and CR LF, so every kind of break meets every read edge.
    many += "l" + std::to_string(i) + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\n" : "\r\n");
    manyLines.push_back("l" + std::to_string(i));
  }
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"abcdefg\r\nhijklmn\r\r", {"abcdefg", "hijklmn", ""}},
      {many, manyLines},
  };
  for (const auto& [bytes, lines] : cases) {
    Put("in.txt", bytes);
    // A fresh wrapper per case restarts the size cycle at 1.
    ShortReads fs;
    LineFileReader reader(Path("in.txt"), fs);
    Lines got;
    for (std::string_view line; reader.Next(line);) got.emplace_back(line);
    EXPECT_EQ(got, lines) << bytes.substr(0, 20);
  }
}
