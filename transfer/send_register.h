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
#pragma once

#include <string>

#include "ftp/ftp_client.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "register/operator_dialogs.h"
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
