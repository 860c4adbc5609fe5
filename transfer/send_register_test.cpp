/*
 * Tests MakeRemoteNames and SendRegister against a real FTP server (PyFtpServer) and against
 * FaultFtpServer, which follows a FaultScript of canned replies and data faults and records the
 * commands, connections and stored files. Each SendRegister test runs in its own temporary current
 * directory holding the register "74931.txt", the control file "74931.kkk" and the dump
 * "7493.txt". The digests in written_ are taken from the bytes the fixture wrote. ScriptedDialogs
 * stands in for the operator and keeps every message box shown. One FtpClient per test carries any
 * open connection from one call to the next.
 */
#include "transfer/send_register.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include "ftp/fault_ftp_server.h"
#include "ftp/ftp_error.h"
#include "ftp/ftp_test_server.h"
#include "platform/codepage.h"
#include "platform/file_system_fake.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// One MessageBox call, with its arguments as they were passed.
struct Shown {
  std::string text;
  std::string caption;
  DialogButtons buttons;
  DialogIcon icon;
};

// Answers the message boxes from a script (Yes/Ok once it runs out) and
// keeps what was shown.
class ScriptedDialogs : public OperatorDialogs {
 public:
  // Consumed from the front, one answer per MessageBox call.
  std::deque<DialogAnswer> answers;
  std::vector<Shown> shown;

  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override {
    shown.push_back({text, caption, buttons, icon});
    if (!answers.empty()) {
      DialogAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    // With the script used up, YesNo gets Yes and every other button set, YesNoDefaultNo included,
    // gets Ok.
    return buttons == DialogButtons::YesNo ? DialogAnswer::Yes : DialogAnswer::Ok;
  }

  // The texts alone, in the order shown, so whole dialog sequences can be compared in one
  // expectation.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Shown& s : shown) texts.push_back(s.text);
    return texts;
  }
};

// Encoded through Cp1251 as SendRegister encodes its guard messages, so the comparison is byte for
// byte.
const std::string kCannotLogIn = Cp1251("Не могу зайти на FTP сервер");
const std::string kCannotLogOut = Cp1251("Не выйти с FTP сервера");

// The exact question OfferToDeleteDump shows after a complete upload, for the given remote
// register name.
std::string ResultText(const std::string& registerName) {
  return Cp1251("Скопирован файл в АС ТЛК:\n") + registerName +
         Cp1251(
             "\nЗАПИШИ НАЗВАНИЕ ФАЙЛА\nИ НЕ ЗАБУДЬ ОБРАБОТАТЬ В АС ТЛК!!!\nУдалить исходный файл?");
}

// The digits without colons, start counted from their end: "14:05:37" gives "140537", start 3,
// minute "05" and stamp "0537"; "9:05:37" gives "90537", start 2, the same parts; "5:37" gives
// "537", start 0, and both parts empty.
TEST(MakeRemoteNames, TakesMinutesAndSecondsOnly) {
  struct Case {
    const char* time;
    const char* registerName;
    const char* controlName;
  };
  const Case cases[] = {
      {"14:05:37", "74930537.s05", "74930537.k05"},
      {"9:05:37", "74930537.s05", "74930537.k05"},
      {"09:05:37", "74930537.s05", "74930537.k05"},
      {"15:05:37", "74930537.s05", "74930537.k05"},  // the names repeat every hour
      {"0:00:00", "74930000.s00", "74930000.k00"},
      {"05:37", "74930537.s05", "74930537.k05"},  // four characters are enough
      {"5:37", "7493.s", "7493.k"},               // three are not
      {"", "7493.s", "7493.k"},
  };
  for (const Case& c : cases) {
    RemoteNames names = MakeRemoteNames(c.time);
    EXPECT_EQ(names.registerName, c.registerName) << c.time;
    EXPECT_EQ(names.controlName, c.controlName) << c.time;
  }
}

// Runs each test in a directory of its own holding the run's files, as the
// upload names them relative to the current directory.
class SendRegisterTest : public ::testing::Test {
 protected:
  // SendRegister names its files relative to the current directory, so the directory is switched
  // here and restored in TearDown. Tests that run in the same process depend on that restore.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(work_.Path());
    // The register is just over 3 MiB. A copy that stops partway would differ from registerBytes_.
    registerBytes_ = AwkwardBytes(3 * 1024 * 1024 + 17);
    controlBytes_ = AwkwardBytes(58);
    work_.Write("74931.txt", registerBytes_);
    work_.Write("74931.kkk", controlBytes_);
    work_.Write("7493.txt", "dump\r\n");
    // The digests the register step would have handed on. Any file changed after this point fails
    // the comparison in ReadUnchanged.
    written_ = {Sha256Of(registerBytes_), Sha256Of(controlBytes_)};
  }
  void TearDown() override { fs::current_path(previous_); }

  // The default time gives the names "74930537.s05" and "74930537.k05" that most tests expect.
  void Send(uint16_t port, const std::string& password = "kvoter",
            const std::string& time = "14:05:37") {
    SendRegister(ftp_, dialogs_, FakeClock(time), "127.0.0.1", "kvoter", password, "74931.txt",
                 "//tmp//kvoter", std::to_string(port), written_);
  }
  // The message of whatever the send raises.
  std::string SendError(uint16_t port) {
    return MessageOf([&] { Send(port); });
  }
  bool DumpKept() const { return fs::exists(work_.Path() / "7493.txt"); }
  // A command counts when "STOR " is its prefix, since rfind searching from position 0 can only
  // match there.
  static int StorCount(const FaultFtpServer& server) {
    int n = 0;
    for (const std::string& c : server.Commands()) n += c.rfind("STOR ", 0) == 0;
    return n;
  }

  TempDir work_;
  fs::path previous_;
  std::string registerBytes_;
  std::string controlBytes_;
  WrittenDigests written_;  // what the register step wrote
  // Shared by every call in a test, so a connection left open by a failed call is still there for
  // the next one.
  FtpClient ftp_;
  ScriptedDialogs dialogs_;
};

// The default answer Yes deletes the dump. The disconnect leaves the client unconnected. The three
// fields with no effect on the wire keep the values SendRegister wrote.
TEST_F(SendRegisterTest, StoresBothFilesOnARealServerAndDeletesTheDumpOnYes) {
  PyFtpServer server;
  const fs::path inbox = server.Root() / "tmp" / "kvoter";
  fs::create_directories(inbox);
  Send(server.Port());

  EXPECT_TRUE(ReadBytes(inbox / "74930537.s05") == registerBytes_);
  EXPECT_TRUE(ReadBytes(inbox / "74930537.k05") == controlBytes_);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, ResultText("74930537.s05"));
  EXPECT_EQ(dialogs_.shown[0].caption, Cp1251("Результат"));
  EXPECT_EQ(dialogs_.shown[0].buttons, DialogButtons::YesNo);
  EXPECT_EQ(dialogs_.shown[0].icon, DialogIcon::None);
  EXPECT_FALSE(DumpKept());
  EXPECT_FALSE(ftp_.Connected());
  EXPECT_EQ(ftp_.Vendor, 2411);
  EXPECT_EQ(ftp_.ReportLevel, 1);
  EXPECT_EQ(ftp_.TimeOut, 5000);
}

// A register or control file that is no longer what the register step
// wrote (changed in place, cut, replaced, gone) is never sent: the error
// names it and the server gets nothing, not even a login.
TEST_F(SendRegisterTest, AFileChangedSinceTheRegisterStepIsNotSentAndNamed) {
  // A null change deletes the file. The error then comes from the reader, so only the file name is
  // required in it.
  const struct {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> change;  // the new bytes
    const char* error;
  } cases[] = {
      {"one register byte", "74931.txt",
       [](std::string b) {
         // Flipping one bit keeps the size the same, so only the digest can tell the file changed.
         b[1000] ^= 1;
         return b;
       },
       "74931.txt changed after it was written; nothing was sent."},
      {"register cut short", "74931.txt", [](const std::string& b) { return b.substr(0, 210); },
       "74931.txt changed after it was written; nothing was sent."},
      {"register grown", "74931.txt", [](const std::string& b) { return b + b.substr(0, 210); },
       "74931.txt changed after it was written; nothing was sent."},
      {"control total", "74931.kkk",
       [](std::string b) {
         b[50] = '9';
         return b;
       },
       "74931.kkk changed after it was written; nothing was sent."},
      {"register gone", "74931.txt", nullptr, "74931.txt"},
  };
  PyFtpServer server;
  const fs::path inbox = server.Root() / "tmp" / "kvoter";
  fs::create_directories(inbox);
  for (const auto& c : cases) {
    const std::string original = work_.Read(c.file);
    if (c.change) {
      work_.Write(c.file, c.change(original));
    } else {
      fs::remove(work_.Path() / c.file);
    }
    const std::string error = SendError(server.Port());
    if (c.change) {
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      EXPECT_THAT(error, HasSubstr(c.error)) << c.name;
    }
    // Nothing may have reached the server or the operator. No dialog is shown and the dump stays.
    EXPECT_TRUE(fs::is_empty(inbox)) << c.name;
    EXPECT_TRUE(dialogs_.shown.empty()) << c.name;
    EXPECT_FALSE(ftp_.Connected()) << c.name;
    EXPECT_TRUE(DumpKept()) << c.name;
    // Put back so that the next case starts from bytes that match written_.
    work_.Write(c.file, original);
  }
  {
    // A counting server with no faults, to prove a mismatch is caught before even a login.
    FaultFtpServer counting({});
    work_.Write("74931.kkk", controlBytes_ + " ");
    EXPECT_EQ(SendError(counting.Port()),
              "74931.kkk changed after it was written; nothing was sent.");
    EXPECT_EQ(counting.Connections(), 0);
    work_.Write("74931.kkk", controlBytes_);
  }
  // Put back, the files go byte for byte.
  Send(server.Port());
  EXPECT_TRUE(ReadBytes(inbox / "74930537.s05") == registerBytes_);
  EXPECT_TRUE(ReadBytes(inbox / "74930537.k05") == controlBytes_);
}

// A register or control file that cannot be read to its end is named with
// the reason, as any unreadable file is, and nothing is sent.
TEST_F(SendRegisterTest, AFileThatFailsToBeReadIsNamedAndNothingIsSent) {
  // The failing file system breaks the read of the targeted file after 20 bytes with EIO.
  FaultFtpServer server({});
  for (const char* file : {"74931.txt", "74931.kkk"}) {
    FailingFileSystem failing;
    failing.fail_at = FailingFileSystem::FailAt::Read;
    failing.fail_after_bytes = 20;
    failing.target_suffix = file;
    EXPECT_EQ(MessageOf([&] {
                SendRegister(ftp_, dialogs_, FakeClock("14:05:37"), "127.0.0.1", "kvoter", "kvoter",
                             "74931.txt", "//tmp//kvoter", std::to_string(server.Port()), written_,
                             nullptr, failing);
              }),
              std::string("Cannot read file ") + file + ": " + ErrorText(EIO));
    // Exactly one fault, so the file was read once and the error was not retried.
    EXPECT_EQ(failing.faults, 1) << file;
  }
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(DumpKept());
}

// A dump that cannot be deleted after a complete upload is no error: the
// register was sent and the operator was told so.
TEST_F(SendRegisterTest, ADumpThatCannotBeDeletedIsNotReported) {
  // The removal is only recorded and refused with EACCES. SendRegister drops the returned code.
  class RefusedRemoval : public FileSystemWrapper {
   public:
    RefusedRemoval() : FileSystemWrapper(HostFileSystem()) {}
    std::vector<std::string> removed;
    int Remove(const std::string& path) override {
      removed.push_back(path);
      return EACCES;
    }
  } host;
  FaultFtpServer server({});
  SendRegister(ftp_, dialogs_, FakeClock("14:05:37"), "127.0.0.1", "kvoter", "kvoter", "74931.txt",
               "//tmp//kvoter", std::to_string(server.Port()), written_, nullptr, host);
  // Only the result question is shown, no error message, although the dump is still there
  // afterwards.
  EXPECT_EQ(dialogs_.Texts(), std::vector{ResultText("74930537.s05")});
  EXPECT_EQ(host.removed, std::vector<std::string>{"7493.txt"});
  EXPECT_TRUE(DumpKept());
  EXPECT_TRUE(server.Files()["74930537.s05"] == registerBytes_);
}

// The first call answers No and keeps the dump. The second gets the default Yes after the dump was
// removed by hand, and no message about the missing file follows.
TEST_F(SendRegisterTest, KeepsTheDumpOnNoAndIgnoresAMissingDumpOnYes) {
  PyFtpServer server;
  const fs::path inbox = server.Root() / "tmp" / "kvoter";
  fs::create_directories(inbox);
  dialogs_.answers = {DialogAnswer::No};
  Send(server.Port(), "kvoter", "9:41:02");
  EXPECT_TRUE(DumpKept());
  EXPECT_TRUE(ReadBytes(inbox / "74934102.s41") == registerBytes_);

  fs::remove(work_.Path() / "7493.txt");
  Send(server.Port(), "kvoter", "10:41:03");
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector{ResultText("74934102.s41"), ResultText("74934103.s41")}));
}

// The login guard shows its message and goes on. The error that leaves is "Not Connected", raised
// by the change of folder that runs next on the unconnected client.
TEST_F(SendRegisterTest, RefusedLoginOnARealServerShowsTheLoginMessageThenNotConnected) {
  PyFtpServer server;
  const fs::path inbox = server.Root() / "tmp" / "kvoter";
  fs::create_directories(inbox);
  try {
    Send(server.Port(), "wrong");
    ADD_FAILURE() << "no error";
  } catch (const FtpError& e) {
    EXPECT_STREQ(e.what(), "Not Connected");
  }
  EXPECT_EQ(dialogs_.Texts(), std::vector{kCannotLogIn});
  EXPECT_EQ(dialogs_.shown[0].caption, "");
  EXPECT_EQ(dialogs_.shown[0].buttons, DialogButtons::Ok);
  EXPECT_EQ(dialogs_.shown[0].icon, DialogIcon::None);
  EXPECT_TRUE(fs::is_empty(inbox));
  EXPECT_TRUE(DumpKept());
}

// The server is destroyed before use, so its port refuses the connection and only the login guard
// reacts.
TEST_F(SendRegisterTest, ServerDownShowsTheLoginMessageAndSendsNothing) {
  uint16_t port = 0;
  {
    FaultFtpServer gone({});
    port = gone.Port();
  }
  EXPECT_EQ(SendError(port), "Not Connected");
  EXPECT_EQ(dialogs_.Texts(), std::vector{kCannotLogIn});
  EXPECT_TRUE(DumpKept());
}

// Fields are written in order and the port text is converted between Host and UserID. That is why
// Host holds the new value and UserID keeps the old one.
TEST_F(SendRegisterTest, BadPortTextFailsBeforeAnyNetworkActivity) {
  FaultFtpServer server({});
  ftp_.UserID = "earlier";
  EXPECT_THROW(SendRegister(ftp_, dialogs_, FakeClock("14:05:37"), "127.0.0.1", "kvoter", "kvoter",
                            "74931.txt", "//tmp//kvoter", "21x", written_),
               ConvertError);
  EXPECT_EQ(ftp_.Host, "127.0.0.1");  // written before the port
  EXPECT_EQ(ftp_.UserID, "earlier");  // written after it
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(dialogs_.shown.empty());
}

// One failure case between login and logout. The script shapes the server's behaviour and stors
// counts how far the upload got.
struct FailureRow {
  const char* name;
  std::function<void(FaultScript&)> script;
  const char* error;  // part of the message that leaves SendRegister
  int stors;          // STOR commands the server saw
};

TEST_F(SendRegisterTest, FailuresBetweenLoginAndLogoutLeaveWithTheErrorAndShowNothing) {
  const FailureRow rows[] = {
      {"login refused", [](FaultScript& s) { s.replies["PASS"] = {"530 Login incorrect."}; },
       "Not Connected", 0},
      {"CWD refused", [](FaultScript& s) { s.replies["CWD"] = {"550 No such directory."}; },
       "550 No such directory.", 0},
      {"TYPE refused", [](FaultScript& s) { s.replies["TYPE"] = {"504 Type not supported."}; },
       "504 Type not supported.", 0},
      {"register STOR refused",
       [](FaultScript& s) { s.replies["STOR"] = {"553 Could not create file."}; },
       "553 Could not create file.", 1},
      {"control file STOR refused",
       [](FaultScript& s) {
         // The first STOR is accepted and the second refused, so the register is stored while the
         // control file is not.
         s.replies["STOR"] = {"150 Ok", "553 Could not create file."};
       },
       "553 Could not create file.", 2},
      {"data connection dropped midway",
       [](FaultScript& s) {
         s.data = DataFault::DropAfterBytes;
         s.dropAfterBytes = 65536;
         s.completion = "426 Connection closed; transfer aborted.";
       },
       "426 Connection closed; transfer aborted.", 1},
      {"failure completion", [](FaultScript& s) { s.completion = "452 Insufficient storage."; },
       "452 Insufficient storage.", 1},
  };
  // Each row uses a fresh client, so a connection left open by the previous row's failure is not
  // reused.
  for (const FailureRow& row : rows) {
    dialogs_.shown.clear();
    FtpClient fresh;
    std::swap(ftp_, fresh);
    FaultScript script;
    row.script(script);
    FaultFtpServer server(script);
    EXPECT_THAT(SendError(server.Port()), HasSubstr(row.error)) << row.name;
    EXPECT_EQ(StorCount(server), row.stors) << row.name;
    // The result question must never appear. The login row may still show the login message.
    EXPECT_THAT(dialogs_.Texts(), Not(Contains(ResultText("74930537.s05")))) << row.name;
    EXPECT_TRUE(DumpKept()) << row.name;
    if (row.stors == 2) {
      EXPECT_TRUE(server.Files()["74930537.s05"] == registerBytes_) << "the register stays stored";
    }
  }
}

// A 226 that the data connection belies: the server may hold the register
// in part only, so the operator must not be told it was copied.
TEST_F(SendRegisterTest, AServerThatRepliesCompleteWithoutClosingTheDataCleanlyIsNoSuccess) {
  // Small enough to leave in one piece before the misbehaviour starts. The digest is renewed so
  // that the check in ReadUnchanged still passes.
  registerBytes_ = AwkwardBytes(1050);  // leaves in one piece, before the server misbehaves
  work_.Write("74931.txt", registerBytes_);
  written_.Register = Sha256Of(registerBytes_);  // as the register step would have kept it
  struct Row {
    const char* name;
    DataFault fault;
    const char* error;
    bool seenOnlyAsReset;
  };
  const Row rows[] = {
      {"reads 100 bytes, drops the data connection, replies 226", DataFault::DropAfterBytes,
       "the server replied: 226 Transfer complete", true},
      {"replies 226 before reading, then closes", DataFault::ReplyBeforeReading,
       "the server replied: 226 Transfer complete", false},
      {"reads to the end, resets, replies 226", DataFault::ResetAtEnd,
       "failed: Connection lost while receiving", true},
      {"reads to the end, replies 226, never closes", DataFault::KeepOpen,
       "replied before closing the data connection", false},
  };
  for (const Row& row : rows) {
    // Where a reset reads as a normal end of stream, these faults cannot be told apart from
    // success, so such rows are skipped.
    if (row.seenOnlyAsReset && ResetLooksLikeEndOfStream()) continue;
    dialogs_.shown.clear();
    FtpClient fresh;
    std::swap(ftp_, fresh);
    FaultScript script;
    script.data = row.fault;
    script.dropAfterBytes = 100;
    FaultFtpServer server(script);
    EXPECT_THAT(SendError(server.Port()), HasSubstr(row.error)) << row.name;
    // The register upload fails, so the control file is never attempted.
    EXPECT_EQ(StorCount(server), 1) << row.name;
    EXPECT_TRUE(dialogs_.shown.empty()) << row.name;
    EXPECT_TRUE(DumpKept()) << row.name;
  }
  // The same server, behaving: the result is shown.
  dialogs_.answers = {DialogAnswer::No};
  FaultFtpServer good({});
  Send(good.Port());
  EXPECT_TRUE(good.Files()["74930537.s05"] == registerBytes_);
  EXPECT_EQ(dialogs_.Texts(), std::vector{ResultText("74930537.s05")});
}

TEST_F(SendRegisterTest, ReadsTheRegisterByItsArgumentAndTheControlFileByItsFixedName) {
  FaultFtpServer server({});
  work_.Write("other.txt", "another register\r\n");
  written_.Register = Sha256Of("another register\r\n");
  SendRegister(ftp_, dialogs_, FakeClock("14:05:37"), "127.0.0.1", "kvoter", "kvoter", "other.txt",
               "//tmp//kvoter", std::to_string(server.Port()), written_);
  EXPECT_EQ(server.Files()["74930537.s05"], "another register\r\n");
  EXPECT_TRUE(server.Files()["74930537.k05"] == controlBytes_);
}

// The first call fails at CWD and stays connected. The second call's Connect reuses that
// connection, so the server sees a single login. Its commands run USER, PASS, the two CWDs, "TYPE
// L 8" (what Mode(3) sends), then one STOR each at positions 6 and 8, and QUIT.
TEST_F(SendRegisterTest, NextCallGoesOnOverTheConnectionLeftOpen) {
  FaultScript script;
  script.replies["CWD"] = {"550 No such directory.", "250 Directory changed"};
  FaultFtpServer server(script);
  EXPECT_EQ(SendError(server.Port()), "550 No such directory.");
  EXPECT_TRUE(ftp_.Connected());
  Send(server.Port());

  EXPECT_EQ(server.Connections(), 1);
  std::vector<std::string> seen = server.Commands();
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_THAT(std::vector(seen.begin(), seen.begin() + 5),
              ElementsAre("USER kvoter", "PASS kvoter", "CWD //tmp//kvoter", "CWD //tmp//kvoter",
                          "TYPE L 8"));
  EXPECT_EQ(seen[6], "STOR 74930537.s05");
  EXPECT_EQ(seen[8], "STOR 74930537.k05");
  EXPECT_EQ(seen[9], "QUIT");
  EXPECT_EQ(dialogs_.Texts(), std::vector{ResultText("74930537.s05")});
  EXPECT_FALSE(DumpKept());
}

// The 421 reply comes with the control connection closed. After the short wait the client has seen
// the close, so the second call logs in afresh on a second connection.
TEST_F(SendRegisterTest, NextCallLogsInAgainWhenTheServerClosedTheConnectionLeftOpen) {
  FaultScript script;
  script.replies["CWD"] = {"421 Idle timeout, closing control connection." + kClose,
                           "250 Directory changed"};
  FaultFtpServer server(script);
  EXPECT_EQ(SendError(server.Port()), "421 Idle timeout, closing control connection.");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the close arrive
  Send(server.Port());
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(dialogs_.Texts(), std::vector{ResultText("74930537.s05")});
  EXPECT_TRUE(server.Files()["74930537.k05"] == controlBytes_);
}

// Each way QUIT can fail is caught by the logout guard. No error leaves, only the logout message
// is shown and the result question never appears. The dump stays, the client ends unconnected, and
// both files are already stored.
TEST_F(SendRegisterTest, FailedLogoutShowsItsMessageAndTheRunGoesOn) {
  const std::pair<const char*, std::string> rows[] = {
      {"QUIT refused", "500 Unknown command."},
      {"connection dropped at QUIT", kClose},
      {"no answer to QUIT", kSilent},  // waits the client's full 5000 ms
  };
  for (const auto& [name, reply] : rows) {
    dialogs_.shown.clear();
    FaultScript script;
    script.replies["QUIT"] = {reply};
    FaultFtpServer server(script);
    EXPECT_NO_THROW(Send(server.Port())) << name;
    EXPECT_EQ(dialogs_.Texts(), std::vector{kCannotLogOut}) << name;
    EXPECT_EQ(dialogs_.shown.at(0).caption, "") << name;
    EXPECT_FALSE(ftp_.Connected()) << name;
    EXPECT_TRUE(DumpKept()) << name;
    EXPECT_TRUE(server.Files()["74930537.k05"] == controlBytes_) << name;
  }
}

}  // namespace
