// Uploads the payment register and its control file to the receiving server
// and offers the operator to delete the intermediate dump. Local files are
// named relative to the current directory and are read and deleted through
// `fs` (a failed deletion of the dump is not reported). Before any network
// activity both are read once, whole, and their SHA-256 compared with what
// the register step wrote: a file that differs, or cannot be read
// ("Cannot open file ..." / "Cannot read file ..."), raises InOutError
// naming it and nothing is sent; else the bytes compared are the bytes sent.
// Remote names come from one reading of `clock`. Only the login and the
// logout are guarded (each shows its fixed message); a bad port text
// (ConvertError) and any failure between them (FtpError, InOutError) leave
// SendRegister, the client then possibly still connected, so that the next
// call goes on over the same connection. With a `record`, its events go to
// the journal of sent registers: "передача начата" just before the
// connection (with both remote names), "передан" once both uploads and the
// disconnect have returned (before the result is shown), and "ошибка" with
// the step and the error's text for every error that ends the upload or
// that a guard catches; the exchange and the dialogs stay as they are.
// ServerUpload is the processing run's upload as the window hands it in:
// the journal's "не передан" at No, and at Yes the guard against a second
// send, then SendRegister to the server fixed when the program is built.
#pragma once

#include <string>

#include "ftp/ftp_client.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "register/operator_dialogs.h"
#include "register/register_upload.h"
#include "register/register_writer.h"
#include "transfer/send_journal.h"

struct RemoteNames {
  std::string registerName;  // "7493" + minutes and seconds + ".s" + minutes
  std::string controlName;   // "7493" + minutes and seconds + ".k" + minutes
};

// Names from a time text "H:MM:SS" or "HH:MM:SS"; the hour plays no part.
RemoteNames MakeRemoteNames(std::string timeText);

void SendRegister(FtpClient& ftp, OperatorDialogs& dialogs, const Clock& clock, std::string host,
                  std::string user, std::string password, std::string localName,
                  std::string remoteDir, std::string port, const WrittenDigests& written,
                  SendRecord* record = nullptr, FileSystem& fs = HostFileSystem());

// Where the register goes. Fixed when the program is built.
struct ServerSettings {
  std::string address;
  std::string port = "21";
};

// The question before a register is sent again: "Этот реестр уже передан
// ДД.ММ.ГГГГ в ЧЧ:ММ:СС как <remote name>.\nПередать его ещё раз?".
std::string RepeatQuestion(const JournalLine& sent);
std::string RepeatCaption();  // "Повторная передача"

// A register handed over by the run. Every journal line names its count,
// total, folder, lists and both files' SHA-256; the journal's failures go
// to `problems`. At Yes, a register the journal shows sent within 7 days
// is sent again only when the operator agrees once more ("Повторная
// передача", No the default); else "повтор отменён" is journaled and
// nothing is sent. The objects handed in must outlive the upload.
class ServerUpload final : public RegisterUpload {
 public:
  ServerUpload(FtpClient& ftp, const Clock& clock, SendJournal& journal, JournalProblems& problems,
               ServerSettings server)
      : ftp_(ftp),
        clock_(clock),
        journal_(journal),
        problems_(problems),
        server_(std::move(server)) {}
  void Declined(const WrittenRegister& written) override;
  void Send(const WrittenRegister& written, OperatorDialogs& dialogs) override;

 private:
  SendRecord record(const WrittenRegister& written);

  FtpClient& ftp_;
  const Clock& clock_;
  SendJournal& journal_;
  JournalProblems& problems_;
  ServerSettings server_;
};
