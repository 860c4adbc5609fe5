/*
 * Tests FtpClient against FaultFtpServer, a scripted server set up through FaultScript, and
 * against the real server behind PyFtpServer. Each test builds a client with ClientFor, runs a
 * sequence of operations, then checks the commands the server recorded, the bytes it stored, the
 * text of the raised error and whether the client is still connected. The table-driven tests loop
 * over structs whose name field is streamed into each failure message, so a failing case is named.
 * The short time-out keeps every wait that is meant to expire quick, and several expected messages
 * spell out its value.
 */
#include "ftp/ftp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "ftp/fault_ftp_server.h"
#include "ftp/ftp_error.h"
#include "ftp/ftp_test_server.h"
#include "platform/file_system_fake.h"
#include "platform/temp_dir.h"
#include "platform/test_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Messages expected below contain "300 ms" literally, so changing this value means changing those
// strings with it.
constexpr int kTestTimeOutMs = 300;

// A client aimed at the loopback address with the scripted server's login. It is not connected
// yet, so each test decides when Connect runs.
FtpClient ClientFor(uint16_t port) {
  FtpClient ftp;
  ftp.Host = "127.0.0.1";
  ftp.Port = port;
  ftp.UserID = "kvoter";
  ftp.Password = "s3cret";
  ftp.TimeOut = kTestTimeOutMs;
  return ftp;
}

// "PORT 127,0,0,1,p1,p2" with a port other than 0.
bool IsPortCommand(const std::string& line) {
  // sscanf returns 2 only when both numbers parse and nothing follows them; any trailing character
  // fills `end` and makes the count 3. For example, "PORT 127,0,0,1,4,1" gives p1 4 and p2 1, so
  // port 4*256+1 = 1025 and the result is true, while "...,0,0" gives port 0 and is rejected.
  unsigned p1 = 0, p2 = 0;
  char end = 0;
  return std::sscanf(line.c_str(), "PORT 127,0,0,1,%u,%u%c", &p1, &p2, &end) == 2 && p1 < 256 &&
         p2 < 256 && p1 * 256 + p2 > 0;
}

// Whether the scripted server opens the data connection as soon as PORT is accepted or only after
// STOR, and the preliminary reply it gives to STOR.
struct OrderCase {
  const char* name;
  bool connectAtPort;
  const char* preliminary;
};

// Runs a whole session, from Connect to Disconnect, once for each order in which the data
// connection can open, and checks that the stored bytes equal the file.
TEST(FtpClient, StoresTheFileUnchangedWheneverTheServerConnects) {
  const OrderCase cases[] = {
      {"connects after STOR, 150", false, "150 Opening BINARY mode data connection"},
      {"connects on PORT, 125", true, "125 Data connection already open"},
  };
  for (const OrderCase& c : cases) {
    TempDir dir;
    // 300 * 1024 = 307200 bytes, so the file takes many sends.
    std::string bytes = AwkwardBytes(300 * 1024);
    std::string local = dir.Write("74931.txt", bytes);
    FaultScript script;
    script.connectAtPort = c.connectAtPort;
    script.replies["STOR"] = {c.preliminary};
    FaultFtpServer server(script);
    FtpClient ftp = ClientFor(server.Port());
    int waits = 0;
    ftp.OnWait = [&waits] { ++waits; };

    ftp.Connect();
    ftp.ChangeDir("//tmp//kvoter");
    ftp.Mode(3);
    ftp.Upload(local, "74930537.s05");
    ftp.Disconnect();

    // Exactly seven commands: USER, PASS, CWD, TYPE, PORT, STOR and QUIT. The ASSERT stops the
    // case before the indexing below when the count differs.
    std::vector<std::string> seen = server.Commands();
    ASSERT_EQ(seen.size(), 7u) << c.name;
    EXPECT_THAT(std::vector(seen.begin(), seen.begin() + 4),
                ElementsAre("USER kvoter", "PASS s3cret", "CWD //tmp//kvoter", "TYPE L 8"));
    // The PORT argument carries whatever listening port the client got, so only its shape is
    // checked.
    EXPECT_TRUE(IsPortCommand(seen[4])) << seen[4];
    EXPECT_EQ(seen[5], "STOR 74930537.s05");
    EXPECT_EQ(seen[6], "QUIT");
    EXPECT_TRUE(server.Files()["74930537.s05"] == bytes) << c.name;
    // Disconnect closes the control connection, so Connected turns false.
    EXPECT_FALSE(ftp.Connected());
    // OnWait must have been called at least once during the session's waits.
    EXPECT_GT(waits, 0) << "the wait hook runs while the client waits";
  }
}

// The real server closes the data connection once it has read our end of
// the file, and only then replies: every size, none included, arrives whole.
TEST(FtpClient, ARealServerStoresEveryFileByteForByte) {
  // Throws std::runtime_error when KVOTER_FTP_SERVER names no server, so this test only runs
  // through ctest.
  PyFtpServer server;
  TempDir dir;
  FtpClient ftp = ClientFor(server.Port());
  // The real server's account takes kvoter as its password, unlike the scripted server's s3cret.
  ftp.Password = "kvoter";
  // Five seconds instead of 300 ms, since the largest file here is 5 MiB.
  ftp.TimeOut = 5000;
  ftp.Connect();
  ftp.Mode(3);
  // Sizes 0, 1, 65536, 3 * 65536 + 1 = 196609 and 5 << 20 = 5242880 bytes: an empty file, a single
  // byte, one exact multiple of 64 KiB, one a byte past a multiple, and a large file.
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{64 * 1024}, size_t{3 * 64 * 1024 + 1}, size_t{5 << 20}}) {
    // AwkwardBytes is not called for size 0; an empty string is used directly.
    const std::string bytes = size == 0 ? std::string() : AwkwardBytes(size);
    const std::string remote = "file" + std::to_string(size);
    // The same local name is rewritten each round, but the remote name carries the size, so each
    // stored file is compared on its own.
    ftp.Upload(dir.Write("74931.txt", bytes), remote);
    EXPECT_TRUE(ReadBytes(server.Root() / remote) == bytes) << size << " bytes";
  }
  ftp.Disconnect();
}

// Only the three known modes reach the server. Mode(7) raises before sending anything, so the
// recorded commands end with "TYPE L 8".
TEST(FtpClient, ModesSendTheirTypeCommands) {
  FaultFtpServer server({});
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  ftp.Mode(1);
  ftp.Mode(2);
  ftp.Mode(3);
  EXPECT_THAT(MessageOf([&] { ftp.Mode(7); }), HasSubstr("Unknown transfer mode 7"));
  EXPECT_THAT(server.Commands(),
              ElementsAre("USER kvoter", "PASS s3cret", "TYPE A", "TYPE I", "TYPE L 8"));
}

// The greeting spans three lines. Because USER is answered with 230, the client must log in
// without sending PASS.
TEST(FtpClient, LogsInOnceAndWithoutPasswordWhenUserSuffices) {
  FaultScript script;
  script.greeting = "220-Welcome\r\n220-to the fault server\r\n220 Ready";
  script.replies["USER"] = {"230 User logged in, proceed"};
  FaultFtpServer server(script);
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  // A second Connect on a live connection opens no new connection, so Connections() stays 1.
  ftp.Connect();  // already connected: nothing happens
  ftp.ChangeDir("//tmp//kvoter");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_THAT(server.Commands(), ElementsAre("USER kvoter", "CWD //tmp//kvoter"));
}

// Every operation raises "Not Connected", compared whole rather than as a substring, before any
// connection is attempted.
TEST(FtpClient, RaisesNotConnectedAtOnceBeforeConnecting) {
  FaultFtpServer server({});
  TempDir dir;
  std::string local = dir.Write("74931.txt", "x");
  FtpClient ftp = ClientFor(server.Port());
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"ChangeDir", [&] { ftp.ChangeDir("//tmp//kvoter"); }},
      {"Mode", [&] { ftp.Mode(3); }},
      {"Upload", [&] { ftp.Upload(local, "74930537.s05"); }},
      {"Disconnect", [&] { ftp.Disconnect(); }},
  };
  for (const auto& [name, operation] : operations)
    EXPECT_EQ(MessageOf(operation), "Not Connected") << name;
  EXPECT_EQ(server.Connections(), 0);
}

// The refused PASS must appear in the error, the password must not, QUIT must be sent, and later
// operations must see the client as not connected.
TEST(FtpClient, RefusedLoginQuitsAndLeavesTheClientNotConnected) {
  FaultScript script;
  script.replies["PASS"] = {"530 Login incorrect."};
  FaultFtpServer server(script);
  FtpClient ftp = ClientFor(server.Port());
  std::string error = MessageOf([&] { ftp.Connect(); });
  EXPECT_THAT(error, HasSubstr("530 Login incorrect."));
  EXPECT_THAT(error, Not(HasSubstr("s3cret")));
  EXPECT_FALSE(ftp.Connected());
  EXPECT_THAT(server.Commands(), ElementsAre("USER kvoter", "PASS s3cret", "QUIT"));
  EXPECT_EQ(MessageOf([&] { ftp.ChangeDir("//tmp//kvoter"); }), "Not Connected");
}

// A 421 greeting ends Connect with that reply, and USER is never sent.
TEST(FtpClient, RefusedGreetingSendsNoLogin) {
  FaultScript script;
  script.greeting = "421 Too many users";
  FaultFtpServer server(script);
  FtpClient ftp = ClientFor(server.Port());
  EXPECT_THAT(MessageOf([&] { ftp.Connect(); }), HasSubstr("421 Too many users"));
  EXPECT_FALSE(ftp.Connected());
  EXPECT_THAT(server.Commands(), Not(::testing::Contains("USER kvoter")));
}

// Only the first line of a multi-line refusal becomes the message. The whole reply was read, so
// the control connection stays up and in step.
TEST(FtpClient, RefusedCommandRaisesTheFirstReplyLineAndStaysConnected) {
  FaultScript script;
  script.replies["CWD"] = {"550-No such directory\r\n550 Check the path"};
  script.replies["TYPE"] = {"504 Command not implemented for that parameter"};
  FaultFtpServer server(script);
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  EXPECT_EQ(MessageOf([&] { ftp.ChangeDir("//tmp//kvoter"); }), "550-No such directory");
  EXPECT_EQ(MessageOf([&] { ftp.Mode(3); }), "504 Command not implemented for that parameter");
  EXPECT_TRUE(ftp.Connected());
}

// An argument holding CR LF is refused before anything is sent, so neither a CWD nor the smuggled
// DELE reaches the server.
TEST(FtpClient, RefusesLineBreaksInArgumentsWithoutSendingThem) {
  FaultFtpServer server({});
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  EXPECT_THAT(MessageOf([&] { ftp.ChangeDir("tmp\r\nDELE 74931.txt"); }), HasSubstr("line break"));
  EXPECT_THAT(server.Commands(), ElementsAre("USER kvoter", "PASS s3cret"));
}

// One silent or garbled server behaviour: how it alters the script, the operation that meets it,
// and the text the error must contain.
struct SilenceCase {
  const char* name;
  std::function<void(FaultScript&)> script;
  std::function<void(FtpClient&)> operation;
  const char* wait;
};

// Each wait that goes unanswered must end with an error naming that wait, and must drop the
// connection.
TEST(FtpClient, EndsEveryWaitAfterTimeOutNamingTheWait) {
  const SilenceCase cases[] = {
      {"no greeting", [](FaultScript& s) { s.greeting = kSilent; },
       [](FtpClient& f) { f.Connect(); }, "waiting for the greeting"},
      {"no reply to PASS", [](FaultScript& s) { s.replies["PASS"] = {kSilent}; },
       [](FtpClient& f) { f.Connect(); }, "waiting for the reply to PASS"},
      {"no reply to CWD", [](FaultScript& s) { s.replies["CWD"] = {kSilent}; },
       [](FtpClient& f) {
         f.Connect();
         f.ChangeDir("//tmp//kvoter");
       },
       "waiting for the reply to CWD"},
      {"no reply to QUIT", [](FaultScript& s) { s.replies["QUIT"] = {kSilent}; },
       [](FtpClient& f) {
         f.Connect();
         f.Disconnect();
       },
       "waiting for the reply to QUIT"},
      {"garbled reply", [](FaultScript& s) { s.replies["CWD"] = {"Directory changed, friend"}; },
       [](FtpClient& f) {
         f.Connect();
         f.ChangeDir("//tmp//kvoter");
       },
       "Malformed reply"},
  };
  for (const SilenceCase& c : cases) {
    FaultScript script;
    c.script(script);
    FaultFtpServer server(script);
    FtpClient ftp = ClientFor(server.Port());
    EXPECT_THAT(MessageOf([&] { c.operation(ftp); }), HasSubstr(c.wait)) << c.name;
    // Dropping is required: a reply arriving after the time-out would otherwise be read as the
    // answer to the next command.
    EXPECT_FALSE(ftp.Connected()) << c.name << ": a late reply must not answer a later command";
  }
}

// The port comes from a server destroyed at the end of the block, and the test expects connecting
// to it to fail.
TEST(FtpClient, ReportsAServerThatIsNotThere) {
  uint16_t port = 0;
  {
    FaultFtpServer gone({});
    port = gone.Port();
  }
  FtpClient ftp = ClientFor(port);
  EXPECT_THAT(MessageOf([&] { ftp.Connect(); }), HasSubstr("Cannot connect to 127.0.0.1:"));
  EXPECT_FALSE(ftp.Connected());
  // Host must be a dotted IPv4 address; a host name is refused with "not an IPv4 address".
  ftp.Host = "ftp.example";
  EXPECT_THAT(MessageOf([&] { ftp.Connect(); }), HasSubstr("not an IPv4 address"));
}

// staysConnected is true where the failure came as a reply that was read, and false where a
// time-out or a closed connection dropped the control connection.
struct UploadFault {
  const char* name;
  std::function<void(FaultScript&)> script;
  size_t fileBytes;
  const char* error;
  bool staysConnected;
};

TEST(FtpClient, UploadSucceedsOnlyOnACompletionReply) {
  // File sizes differ where the fault needs volume: 8 << 20 = 8388608 bytes, so a drop after
  // 100000 bytes happens mid-stream, and 12 << 20 = 12582912 bytes for a server that stops
  // reading, so sending stalls before the end.
  const UploadFault cases[] = {
      {"PORT refused", [](FaultScript& s) { s.replies["PORT"] = {"500 Illegal PORT command"}; },
       1000, "PORT refused: 500 Illegal PORT command", true},
      {"STOR refused", [](FaultScript& s) { s.replies["STOR"] = {"553 Could not create file."}; },
       1000, "STOR 74930537.s05 refused: 553 Could not create file.", true},
      {"data connection never opened", [](FaultScript& s) { s.data = DataFault::NeverConnect; },
       1000, "did not connect to the data port within 300 ms", false},
      {"data connection from a stranger",
       [](FaultScript& s) { s.data = DataFault::ForeignAddress; }, 1000,
       "did not connect to the data port", false},
      {"data connection dropped midway",
       [](FaultScript& s) {
         // The data connection drops mid-file and the server answers 426. That reply is read, so
         // the control connection stays up.
         s.data = DataFault::DropAfterBytes;
         s.dropAfterBytes = 100000;
         s.completion = "426 Connection closed; transfer aborted.";
       },
       8 << 20, "426 Connection closed; transfer aborted.", true},
      {"server stops reading", [](FaultScript& s) { s.data = DataFault::StopReading; }, 12 << 20,
       "the server takes nothing more", false},
      {"failure completion", [](FaultScript& s) { s.completion = "451 Local error in processing"; },
       1000, "failed: 451 Local error in processing", true},
      {"completion that is no completion", [](FaultScript& s) { s.completion = "200 Fine"; }, 1000,
       "failed: 200 Fine", true},
      {"connection dropped before the completion", [](FaultScript& s) { s.completion = kClose; },
       1000, "closed the connection before the completion reply", false},
      {"no completion reply", [](FaultScript& s) { s.completion = kSilent; }, 1000,
       "Timed out after 300 ms waiting for the completion reply to STOR 74930537.s05", false},
  };
  for (const UploadFault& c : cases) {
    TempDir dir;
    // AwkwardBytes supplies the file's content at the size each case asks for.
    std::string local = dir.Write("74931.txt", AwkwardBytes(c.fileBytes));
    FaultScript script;
    c.script(script);
    FaultFtpServer server(script);
    FtpClient ftp = ClientFor(server.Port());
    ftp.Connect();
    EXPECT_THAT(MessageOf([&] { ftp.Upload(local, "74930537.s05"); }), HasSubstr(c.error))
        << c.name;
    EXPECT_EQ(ftp.Connected(), c.staysConnected) << c.name;
  }
}

// An empty `error` matches any message, since HasSubstr("") always holds; such cases rely only on
// the 226 check below. seenOnlyAsReset marks faults that the client notices only as a reset of the
// data connection.
struct DataEndCase {
  const char* name;
  std::function<void(FaultScript&)> script;
  const char* error;  // empty: the fault shows in more than one way, by timing
  bool seenOnlyAsReset;
};

// A server may reply 226 for a file it did not take whole. Only its closing
// of the data connection, after our end of the file and before its reply,
// says that it read the file to its end.
TEST(FtpClient, UploadSucceedsOnlyWhenTheServerClosesTheDataConnectionBeforeItsReply) {
  const DataEndCase cases[] = {
      {"reads 100 bytes, drops the data connection, replies 226",
       [](FaultScript& s) {
         s.data = DataFault::DropAfterBytes;
         s.dropAfterBytes = 100;
       },
       "", true},
      {"replies 226 before reading, then closes",
       [](FaultScript& s) { s.data = DataFault::ReplyBeforeReading; }, "", false},
      {"reads to the end, then resets", [](FaultScript& s) { s.data = DataFault::ResetAtEnd; },
       "failed: Connection lost while receiving", true},
      {"reads to the end, replies 226, never closes",
       [](FaultScript& s) { s.data = DataFault::KeepOpen; },
       "The server replied before closing the data connection for STOR 74930537.s05", false},
  };
  for (const DataEndCase& c : cases) {
    // These cases are skipped where ResetLooksLikeEndOfStream() holds, since there the reset could
    // pass for a clean close.
    if (c.seenOnlyAsReset && ResetLooksLikeEndOfStream()) continue;
    TempDir dir;
    std::string local = dir.Write("74931.txt", AwkwardBytes(1050));
    // Each fault is tried with both orders of opening the data connection.
    for (bool connectAtPort : {false, true}) {
      FaultScript script;
      c.script(script);
      script.connectAtPort = connectAtPort;
      FaultFtpServer server(script);
      FtpClient ftp = ClientFor(server.Port());
      ftp.Connect();
      std::string error = MessageOf([&] { ftp.Upload(local, "74930537.s05"); });
      EXPECT_THAT(error, HasSubstr(c.error)) << c.name;
      // Every case expects the upload to fail even though the server said "226 Transfer complete",
      // and the error must quote that reply.
      EXPECT_THAT(error, HasSubstr("the server replied: 226 Transfer complete")) << c.name;
      // The reply was read: the control connection stays in step.
      EXPECT_TRUE(ftp.Connected()) << c.name;
      // A QUIT that is sent and answered without error shows the control connection is still in
      // step after the failed upload.
      EXPECT_NO_THROW(ftp.Disconnect()) << c.name;
      EXPECT_EQ(server.Commands().back(), "QUIT") << c.name;
    }
  }
}

// With the data connection kept open and no completion reply, the wait for the close ends after
// TimeOut and drops the connection. OnWait must run more than ten times during that 300 ms wait.
TEST(FtpClient, UploadFailsWhenTheServerNeitherClosesTheDataConnectionNorReplies) {
  FaultScript script;
  script.data = DataFault::KeepOpen;
  script.completion = kSilent;
  FaultFtpServer server(script);
  TempDir dir;
  std::string local = dir.Write("74931.txt", AwkwardBytes(1050));
  FtpClient ftp = ClientFor(server.Port());
  int waits = 0;
  ftp.OnWait = [&waits] { ++waits; };
  ftp.Connect();
  EXPECT_THAT(MessageOf([&] { ftp.Upload(local, "74930537.s05"); }),
              HasSubstr("The server did not close the data connection for STOR 74930537.s05 "
                        "within 300 ms"));
  EXPECT_FALSE(ftp.Connected()) << "a late reply must not answer a later command";
  EXPECT_GT(waits, 10) << "the wait for the close hands control to the window";
}

// Neither a missing file nor a directory may lead to any command. Both raise InOutError, and the
// client stays connected.
TEST(FtpClient, UnreadableLocalFileSendsNothing) {
  FaultFtpServer server({});
  TempDir dir;
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  // dir.Path() is the temporary directory itself, so it is not a regular file.
  for (std::string local : {std::string("no-such-file.txt"), dir.Path().string()})
    EXPECT_THROW(ftp.Upload(local, "74930537.s05"), InOutError) << local;
  EXPECT_THAT(server.Commands(), ElementsAre("USER kvoter", "PASS s3cret"));
  EXPECT_TRUE(ftp.Connected());
}

// A read of the local file that fails midway ends the upload as a failure,
// never as a shorter file sent whole: the data connection is reset and the
// error names the file and how far it came; the server's reply keeps the
// control connection in step.
TEST(FtpClient, ALocalFileThatFailsToBeReadMidwayIsNoSuccess) {
  // FailingFileSystem fails a read after 100000 of the file's 307200 bytes. The error must name
  // the file and that count, and exactly one fault must have been injected.
  FaultFtpServer server({});
  TempDir dir;
  const std::string local = dir.Write("74931.txt", AwkwardBytes(300 * 1024));
  FailingFileSystem failing;
  failing.fail_at = FailingFileSystem::FailAt::Read;
  failing.fail_after_bytes = 100000;
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  EXPECT_THAT(MessageOf([&] { ftp.Upload(local, "74930537.s05", failing); }),
              HasSubstr("Cannot read local file \"" + local + "\" after 100000 bytes"));
  EXPECT_EQ(failing.faults, 1);
  // The server's reply to the reset upload was read, so the control connection stays usable for
  // Disconnect.
  EXPECT_TRUE(ftp.Connected());
  EXPECT_NO_THROW(ftp.Disconnect());
}

// While ChangeDir waits for a CWD reply that never comes, the hook tries Mode(3). The client must
// refuse it as busy, and TYPE must never be sent.
TEST(FtpClient, RefusesAnotherOperationStartedFromTheWaitHook) {
  FaultScript script;
  script.replies["CWD"] = {kSilent};
  FaultFtpServer server(script);
  FtpClient ftp = ClientFor(server.Port());
  ftp.Connect();
  std::string nested;
  ftp.OnWait = [&] {
    // Only the first hook call tries the nested operation; later calls leave `nested` as it is.
    if (nested.empty()) nested = MessageOf([&] { ftp.Mode(3); });
  };
  // ChangeDir itself still ends with an FtpError when its wait expires.
  EXPECT_THROW(ftp.ChangeDir("//tmp//kvoter"), FtpError);
  EXPECT_THAT(nested, HasSubstr("busy"));
  EXPECT_THAT(server.Commands(), Not(::testing::Contains("TYPE L 8")));
}

}  // namespace
