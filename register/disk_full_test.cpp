// The dump and the register written into a full folder: a small file system
// in memory (tmpfs) mounted by the test, which needs root (skipped
// otherwise, and on Windows, which has none). Each failure is an error naming the file and the
// reason, the earlier files stay as they were and no temporary is left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dbase/query.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"
#include "register/combined_table.h"
#include "register/dump.h"
#include "register/register_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSizeKb = 512;
constexpr size_t kPage = 4096;

class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mount_ = work_.Path() / "full";
    fs::create_directory(mount_);
    const std::string why = MountSmallFileSystem(mount_.string(), kSizeKb);
    if (!why.empty()) GTEST_SKIP() << why;
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) UnmountSmallFileSystem(mount_.string());
  }

  // Fills the file system with one file (bounded by its size) and then
  // frees `pages` pages of it.
  void FillLeaving(size_t pages) {
    const fs::path filler = mount_ / "filler";
    std::FILE* f = std::fopen(filler.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(kPage, 'f');
    errno = 0;
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    ASSERT_EQ(errno, ENOSPC);
    std::fclose(f);
    const uintmax_t size = fs::file_size(filler);
    ASSERT_LE(size, uintmax_t{kSizeKb} * 1024);
    fs::resize_file(filler, size / kPage * kPage - pages * kPage);
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(mount_)) names.insert(e.path().filename().string());
    return names;
  }

  // A combined table of `rows` rows made by the engine outside the small
  // file system (the engine reserves room in steps larger than it).
  std::string MakeTable(int rows) {
    const std::string dir = (work_.Path() / "lists").string();
    fs::create_directories(dir);
    Query q(db_);
    RunStatement(q, dir, CreateCombinedStatement(false));
    for (int i = 0; i < rows; ++i)
      RunStatement(q, dir,
                   "insert into 'mrg7493.dbf' (LCHET,FAMILY,NAME,FATHER,OT_KOD,NCHETA,SUMMA) "
                   "values (181000,'PETROV','IVAN','SERGEEVICH','7493/0086','408178100000" +
                       std::to_string(10000000 + i) + "','" + std::to_string(i) + ".50')");
    db_.CloseTables();
    return ReadBytes(fs::path(dir) / "mrg7493.dbf");
  }

  TempDir work_;
  Database db_{HostFileSystem()};
  fs::path mount_;
  bool mounted_ = false;
};

void ExpectNamesFileAndReason(const Error& e, const fs::path& file) {
  const std::string m = e.what();
  EXPECT_NE(m.find("Cannot create file " + file.string()), std::string::npos) << m;
  EXPECT_NE(m.find(std::strerror(ENOSPC)), std::string::npos) << m;
}

TEST_F(DiskFullTest, ADumpThatDoesNotFitLeavesTheEarlierDumpAndNoTemporary) {
  WriteBytes(mount_ / "mrg7493.dbf", MakeTable(2000));  // a dump of about 320 KB
  WriteBytes(mount_ / "7493.txt", "earlier dump\r\n");
  const std::string table = ReadBytes(mount_ / "mrg7493.dbf");
  FillLeaving(8);
  try {
    DumpTable(db_, kCombinedTable, mount_.string(), (mount_ / "7493.txt").string(), "dos", true);
    ADD_FAILURE() << "the dump was reported written";
  } catch (const InOutError& e) {
    ExpectNamesFileAndReason(e, mount_ / "7493.txt");
  }
  EXPECT_EQ(ReadBytes(mount_ / "7493.txt"), "earlier dump\r\n");
  EXPECT_EQ(ReadBytes(mount_ / "mrg7493.dbf"), table);
  EXPECT_EQ(Names(), (std::set<std::string>{"filler", "mrg7493.dbf", "7493.txt"}));
}

TEST_F(DiskFullTest, ARegisterOrControlFileThatDoesNotFitLeavesTheEarlierFiles) {
  // The dump and the register it gives, made in an ordinary folder.
  const fs::path plain = work_.Path() / "plain";
  fs::create_directory(plain);
  WriteBytes(plain / "mrg7493.dbf", MakeTable(600));
  DumpTable(db_, kCombinedTable, plain.string(), (plain / "7493.txt").string(), "dos", true);
  WriteRegister(plain.string(), false);
  const std::string dump = ReadBytes(plain / "7493.txt");
  const std::string reg = ReadBytes(plain / "74931.txt");
  const size_t registerPages = (reg.size() + kPage - 1) / kPage;

  struct Case {
    const char* what;
    size_t freePages;
    const char* failing;          // the file named in the error
    bool newRegisterExpected;     // the register was written before the failure
    std::string earlierRegister;  // empty: it frees no page when replaced
  };
  const Case cases[] = {
      {"no room for the register", registerPages - 1, "74931.txt", false, "earlier register\r\n"},
      {"room for the register but not the control file", registerPages, "74931.kkk", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(mount_)) fs::remove_all(e.path());
    WriteBytes(mount_ / "7493.txt", dump);
    WriteBytes(mount_ / "74931.txt", c.earlierRegister);
    WriteBytes(mount_ / "74931.kkk", "earlier control\r\n");
    FillLeaving(c.freePages);
    try {
      WriteRegister(mount_.string(), false);
      ADD_FAILURE() << "the register was reported written";
    } catch (const InOutError& e) {
      ExpectNamesFileAndReason(e, mount_ / c.failing);
    }
    EXPECT_EQ(ReadBytes(mount_ / "7493.txt"), dump);
    EXPECT_EQ(ReadBytes(mount_ / "74931.txt"), c.newRegisterExpected ? reg : c.earlierRegister);
    EXPECT_EQ(ReadBytes(mount_ / "74931.kkk"), "earlier control\r\n");
    EXPECT_EQ(Names(), (std::set<std::string>{"filler", "7493.txt", "74931.txt", "74931.kkk"}));
  }
}

}  // namespace
