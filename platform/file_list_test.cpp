/*
 * Exercises FileList on the host: which files it lists and in what order, and that setting or
 * updating a directory also makes it the process's current directory. An already shown directory
 * is read again only by Update. A directory that cannot be entered or read raises InOutError
 * naming it, and the list, its directory and the current directory stay as they were. A
 * FileSystemWrapper fake injects a read failure, and a separate test checks FileNameLess directly.
 */
#include "platform/file_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"

namespace fs = std::filesystem;

namespace {

class FileListTest : public testing::Test {
 protected:
  // SetDirectory changes the process's current directory, so each test returns to start_, which is
  // taken before dir_ is created.
  void TearDown() override { fs::current_path(start_); }
  fs::path start_ = fs::current_path();
  TempDir dir_;
};

using Names = std::vector<std::string>;

#ifdef _WIN32
// Files marked hidden or system are left out, read-only ones listed.
TEST_F(FileListTest, ListsPlainVisibleFilesSortedWithoutRegardToCase) {
  for (const char* name : {"b.DBF", "A.dbf", "c.txt", "_x.dbf", "noext", "HIDDEN.DBF", "SYSTEM.DBF",
                           "BOTH.DBF", "READONLY.DBF"})
    dir_.Write(name, "x");
  ASSERT_TRUE(MarkFile((dir_.Path() / "HIDDEN.DBF").string(), true, false));
  ASSERT_TRUE(MarkFile((dir_.Path() / "SYSTEM.DBF").string(), false, true));
  ASSERT_TRUE(MarkFile((dir_.Path() / "BOTH.DBF").string(), true, true));
  // Write permission comes off READONLY.DBF, which must still be listed; the test gives it back at
  // its end.
  fs::permissions(dir_.Path() / "READONLY.DBF", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(dir_.Path() / "Sub");
  dir_.Write("Sub/deep.dbf", "x");

  FileList list;
  list.SetDirectory(dir_.Path().string());
  // Sorted ignoring case with "_x.dbf" ahead of the letters; the file inside Sub is not listed.
  EXPECT_EQ(list.Items(), (Names{"_x.dbf", "A.dbf", "b.DBF", "c.txt", "noext", "READONLY.DBF"}));
  EXPECT_EQ(list.Directory(), dir_.Path().string());
  fs::permissions(dir_.Path() / "READONLY.DBF", fs::perms::owner_write, fs::perm_options::add);
}

// Names cross the Windows API as UTF-16 and come back as 1251: Cyrillic
// letters as their 1251 bytes, a character 1251 lacks as "?".
TEST_F(FileListTest, NamesAre1251WithAQuestionMarkForWhat1251Lacks) {
  for (const char8_t* name : {u8"Пенсии.dbf", u8"日本.dbf", u8"Ёлка €.dbf"})
    std::ofstream(dir_.Path() / fs::path(name)) << "x";
  FileList list;
  list.SetDirectory(dir_.Path().string());
  // Among the 1251 bytes, "?" sorts before the byte of Ё, which sorts before that of П.
  EXPECT_EQ(list.Items(), (Names{"??.dbf", Cp1251("Ёлка €.dbf"), Cp1251("Пенсии.dbf")}));
}
#else
TEST_F(FileListTest, ListsPlainVisibleFilesSortedWithoutRegardToCase) {
  // b.DBF and B.dbf differ only in case and both are kept; .hidden is left out, as is the .git
  // folder.
  for (const char* name : {"b.DBF", "B.dbf", "A.dbf", "c.txt", "_x.dbf", ".hidden", "noext"})
    dir_.Write(name, "x");
  fs::create_directory(dir_.Path() / "Sub");
  fs::create_directory(dir_.Path() / ".git");
  // The link to a regular file is expected in the list; the dangling link and the link to a folder
  // are not.
  fs::create_symlink(dir_.Path() / "A.dbf", dir_.Path() / "link.dbf");
  fs::create_symlink(dir_.Path() / "gone", dir_.Path() / "dangling.dbf");
  fs::create_directory_symlink(dir_.Path() / "Sub", dir_.Path() / "dirlink");
  fs::create_directory(dir_.Path() / "Sub" / "inner");
  std::ofstream(dir_.Path() / "Sub" / "deep.dbf") << "x";

  FileList list;
  list.SetDirectory(dir_.Path().string());
  EXPECT_EQ(list.Items(),
            (Names{"_x.dbf", "A.dbf", "B.dbf", "b.DBF", "c.txt", "link.dbf", "noext"}));
  EXPECT_EQ(list.Directory(), dir_.Path().string());
}
#endif

TEST_F(FileListTest, TheCurrentDirectoryFollowsTheList) {
  TempDir other;
  other.Write("o.dbf", "x");
  FileList list;
  // A trailing separator is accepted, and the current directory becomes the directory itself.
  list.SetDirectory(dir_.Path().string() + "/");
  EXPECT_EQ(fs::current_path(), dir_.Path());
  list.SetDirectory(other.Path().string());
  EXPECT_EQ(fs::current_path(), other.Path());
  EXPECT_EQ(list.Items(), (Names{"o.dbf"}));
  fs::current_path(start_);
  // Update enters the shown directory again after the current directory was moved away.
  list.Update();
  EXPECT_EQ(fs::current_path(), other.Path());
  fs::current_path(start_);
  // Setting the shown directory again does not re-read it, but it still changes into it.
  list.SetDirectory(other.Path().string() + "\\");  // already shown, still entered
  EXPECT_EQ(fs::current_path(), other.Path());
}

TEST_F(FileListTest, TheDirectoryAlreadyShownIsNotReadAgainUntilUpdate) {
  dir_.Write("first.dbf", "x");
  FileList list;
  list.SetDirectory(dir_.Path().string());
  dir_.Write("second.dbf", "x");
  // Each suffix still names the shown directory, so the listing stays as it was first read and
  // second.dbf is absent.
  for (const std::string suffix : {"", "/", "\\", "//"}) {
    list.SetDirectory(dir_.Path().string() + suffix);
    EXPECT_EQ(list.Items(), (Names{"first.dbf"})) << "suffix '" << suffix << "'";
  }
  list.Update();
  EXPECT_EQ(list.Items(), (Names{"first.dbf", "second.dbf"}));
  // Clear empties the items but keeps the directory.
  list.Clear();
  EXPECT_TRUE(list.Items().empty());
  EXPECT_EQ(list.Directory(), dir_.Path().string());
}

TEST_F(FileListTest, ADirectoryThatCannotBeEnteredRaisesNamingItAndChangesNothing) {
  dir_.Write("kept.dbf", "x");
  dir_.Write("plain.txt", "x");
  FileList list;
  list.SetDirectory(dir_.Path().string());
  const std::map<std::string, std::string> cases = {
      {"missing", (dir_.Path() / "missing").string()},
      {"a file", (dir_.Path() / "plain.txt").string()},
      {"empty name", ""},
  };
  for (const auto& [what, bad] : cases) {
    try {
      list.SetDirectory(bad);
      ADD_FAILURE() << what << ": no error";
    } catch (const InOutError& e) {
      // rfind at position 0 is a prefix test: the message starts with the name as given, and the
      // host's reason follows the colon.
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open directory " + bad + ": ", 0), 0u)
          << what << ": " << e.what();
    }
    // After a failed SetDirectory, the directory, the items and the current directory are all as
    // before.
    EXPECT_EQ(list.Directory(), dir_.Path().string()) << what;
    EXPECT_EQ(list.Items(), (Names{"kept.dbf", "plain.txt"})) << what;
    EXPECT_EQ(fs::current_path(), dir_.Path()) << what;
  }
}

// A folder entered but then failing to be read (a network share gone
// midway) raises naming it, and the list keeps what it showed.
TEST_F(FileListTest, AFolderThatFailsToBeReadRaisesNamingItAndKeepsTheList) {
  class UnreadableFolder : public FileSystemWrapper {
   public:
    UnreadableFolder() : FileSystemWrapper(HostFileSystem()) {}
    std::string unreadable;
    // Hands back a partial name together with EIO for the chosen folder, so the test also shows
    // that no partial listing replaces the shown one.
    int ListPlainFiles(const std::string& dir, std::vector<std::string>& names) override {
      if (dir == unreadable) {
        names.push_back("half.dbf");
        return EIO;
      }
      return FileSystemWrapper::ListPlainFiles(dir, names);
    }
  } host;
  TempDir other;
  dir_.Write("kept.dbf", "x");
  other.Write("other.dbf", "x");
  FileList list(host);
  list.SetDirectory(dir_.Path().string());
  // Covers both ways of reading: setting a new folder, and updating the one already shown.
  const std::pair<std::string, std::function<void()>> reads[] = {
      {other.Path().string(), [&] { list.SetDirectory(other.Path().string()); }},
      {dir_.Path().string(), [&] { list.Update(); }},
  };
  for (const auto& [failing, read] : reads) {
    host.unreadable = failing;
    EXPECT_EQ(MessageOf(read), "Cannot open directory " + failing + ": " + ErrorText(EIO));
    EXPECT_EQ(list.Directory(), dir_.Path().string()) << failing;
    EXPECT_EQ(list.Items(), (Names{"kept.dbf"})) << failing;
  }
}

TEST_F(FileListTest, ACyrillicDirectoryShowsAsItsLettersInTheError) {
#ifdef _WIN32
  const std::string name = Cp1251("Выплаты");  // names are 1251 at the boundary
#else
  const std::string name = "Выплаты";  // the host's UTF-8 bytes
#endif
  FileList list;
  // On POSIX the name is passed as UTF-8, yet the message must hold its 1251 bytes, so the display
  // name is converted at the boundary.
  EXPECT_EQ(MessageOf([&] {
              list.SetDirectory(dir_.Path().string() + "/" + name);
            }).rfind("Cannot open directory " + dir_.Path().string() + Cp1251("/Выплаты: "), 0),
            0u);
}

TEST_F(FileListTest, UpdateOfADirectoryThatHasGoneRaises) {
  TempDir gone;
  gone.Write("a.dbf", "x");
  FileList list;
  list.SetDirectory(gone.Path().string());
  // Leaves the directory first so that remove_all can delete it.
  fs::current_path(start_);
  fs::remove_all(gone.Path());
  EXPECT_THROW(list.Update(), InOutError);
}

#ifdef _WIN32
// Windows names one folder by either spelling: it is not read again.
TEST_F(FileListTest, FolderNamesDifferingOnlyInCaseAreOneFolder) {
  dir_.Write("pay/LOWER.DBF", "x");
  const std::string lower = (dir_.Path() / "pay").string();
  const std::string upper = (dir_.Path() / "PAY").string();
  FileList list;
  list.SetDirectory(lower);
  dir_.Write("pay/LATER.DBF", "x");
  list.SetDirectory(upper + "\\");
  // The uppercase spelling names the folder already shown, so LATER.DBF appears only after Update.
  EXPECT_EQ(list.Items(), (Names{"LOWER.DBF"}));
  list.Update();
  EXPECT_EQ(list.Items(), (Names{"LATER.DBF", "LOWER.DBF"}));
}
#else
TEST_F(FileListTest, FoldersWhoseNamesDifferOnlyInCaseAreTwoFolders) {
  dir_.Write("pay/LOWER.DBF", "x");
  dir_.Write("Pay/UPPER.DBF", "x");
  const std::string lower = (dir_.Path() / "pay").string();
  const std::string upper = (dir_.Path() / "Pay").string();
  FileList list;
  list.SetDirectory(lower);
  // On POSIX, pay and Pay are distinct folders, so each SetDirectory reads and enters the other
  // one.
  list.SetDirectory(upper + "/");
  EXPECT_EQ(list.Directory(), upper);
  EXPECT_EQ(list.Items(), (Names{"UPPER.DBF"}));
  EXPECT_EQ(fs::current_path(), dir_.Path() / "Pay");
  list.SetDirectory(lower);
  EXPECT_EQ(list.Directory(), lower);
  EXPECT_EQ(list.Items(), (Names{"LOWER.DBF"}));
  EXPECT_EQ(fs::current_path(), dir_.Path() / "pay");
}
#endif

TEST(FileListCompare, NameOrder) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case order[] = {
      {"a", "B", true},  {"B", "a", false},      {"B", "b", true},
      {"b", "B", false}, {"_", "a", true},       {"ab", "AB", false},
      {"a", "ab", true}, {"\x8f", "\xe0", true}, {"Z.dbf", "a.dbf", false},
  };
  // Case is ignored first ("a" before "B", "Z.dbf" after "a.dbf"). On a tie the uppercase name
  // comes first ("B" before "b", "AB" before "ab"). A prefix sorts first, and "_" sorts before
  // letters.
  for (const Case& c : order) EXPECT_EQ(FileNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
