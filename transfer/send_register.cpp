#include "transfer/send_register.h"

#include "platform/codepage.h"
#include "platform/host_names.h"
#include "platform/sha256.h"
#include "platform/text_file.h"
#include "register/run_files.h"
#include "register/text.h"

namespace {

void ShowOk(OperatorDialogs& dialogs, const char* utf8) {
  dialogs.MessageBox(Cp1251(utf8), "", DialogButtons::Ok, DialogIcon::None);
}

// The result of a complete upload; on Yes the dump goes (a failed deletion
// is not reported).
void OfferToDeleteDump(OperatorDialogs& dialogs, const std::string& registerName, FileSystem& fs) {
  std::string text = Cp1251("Скопирован файл в АС ТЛК:\n") + registerName +
                     Cp1251(
                         "\nЗАПИШИ НАЗВАНИЕ ФАЙЛА\nИ НЕ ЗАБУДЬ ОБРАБОТАТЬ В АС ТЛК!!!\n"
                         "Удалить исходный файл?");
  if (dialogs.MessageBox(text, Cp1251("Результат"), DialogButtons::YesNo, DialogIcon::None) ==
      DialogAnswer::Yes)
    fs.Remove(kDumpFile);
}

// The file's bytes, read once, when they are still those the register step
// wrote: another program (or the operator) may have changed the file since,
// and the server must never get other bytes than the summary counted.
std::string ReadUnchanged(const std::string& name, const Sha256Digest& written, FileSystem& fs) {
  std::string bytes = ReadFileBytes(name, fs);
  if (Sha256Of(bytes) != written)
    throw InOutError(HostNameForDisplay(name) + " changed after it was written; nothing was sent.");
  return bytes;
}

// The text of the error being handled.
std::string CurrentErrorText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// What every journal line of this register says about it.
JournalLine AboutRegister(const WrittenRegister& written) {
  JournalLine about;
  about.recordCount = std::to_string(written.summary.RecordCount);
  about.total = written.summary.TotalText;
  about.directory = HostNameForDisplay(written.directory);
  for (const auto& list : written.lists)
    about.lists += (about.lists.empty() ? "" : ",") + HostNameForDisplay(list);
  about.registerSha = Sha256Hex(written.summary.Digests.Register);
  about.controlSha = Sha256Hex(written.summary.Digests.Control);
  return about;
}

}  // namespace

RemoteNames MakeRemoteNames(std::string timeText) {
  std::string digits;
  for (char c : timeText)
    if (c != ':') digits += c;
  // Minutes and seconds are the last four characters; SubString gives
  // nothing when the text is shorter.
  int64_t p = static_cast<int64_t>(digits.size()) - 3;
  std::string minute = SubString(digits, p, 2);
  std::string stamp = SubString(digits, p, 4);
  return RemoteNames{"7493" + stamp + ".s" + minute, "7493" + stamp + ".k" + minute};
}

void SendRegister(FtpClient& ftp, OperatorDialogs& dialogs, const Clock& clock, std::string host,
                  std::string user, std::string password, std::string localName,
                  std::string remoteDir, std::string port, const WrittenDigests& written,
                  SendRecord* record, FileSystem& fs) {
  // A failure of a step is journaled with the step's name, then goes on as
  // before: raised, or shown by its guard.
  const auto failed = [&](const char* step) {
    if (record) record->Note(SendEvent::Failed, Cp1251(step) + ": " + CurrentErrorText());
  };
  const auto step = [&](const char* name, const auto& action) {
    try {
      action();
    } catch (...) {
      failed(name);
      throw;
    }
  };

  // Vendor and ReportLevel reach nothing on the wire (see FtpClient).
  ftp.Vendor = 2411;
  ftp.Host = host;
  step("порт", [&] { ftp.Port = StrToInt(port); });
  ftp.ReportLevel = 1;
  ftp.TimeOut = 5000;
  ftp.UserID = user;
  ftp.Password = password;

  RemoteNames names = MakeRemoteNames(clock.TimeOfDayText());
  if (record) record->SetRemoteNames(names.registerName, names.controlName);

  std::string registerBytes, controlBytes;
  step("чтение файлов", [&] {
    registerBytes = ReadUnchanged(localName, written.Register, fs);
    controlBytes = ReadUnchanged(kControlFile, written.Control, fs);
  });

  if (record) record->Note(SendEvent::Started);
  try {
    ftp.Connect();
  } catch (...) {
    failed("вход на сервер");
    ShowOk(dialogs, "Не могу зайти на FTP сервер");
  }
  step("смена папки", [&] { ftp.ChangeDir(remoteDir); });
  step("режим передачи", [&] { ftp.Mode(3); });
  step("передача реестра", [&] { ftp.Upload(localName, registerBytes, names.registerName); });
  step("передача контрольного файла",
       [&] { ftp.Upload(kControlFile, controlBytes, names.controlName); });

  const char* closing = "выход с сервера";
  try {
    ftp.Disconnect();
    if (record) record->Note(SendEvent::Sent);
    closing = "сообщение о результате";
    OfferToDeleteDump(dialogs, names.registerName, fs);
  } catch (...) {
    failed(closing);
    ShowOk(dialogs, "Не выйти с FTP сервера");
  }
}

std::string RepeatQuestion(const JournalLine& sent) {
  return Cp1251("Этот реестр уже передан ") + JournalDate(sent.when.date) + Cp1251(" в ") +
         JournalTime(sent.when) + Cp1251(" как ") + sent.registerName +
         Cp1251(".\nПередать его ещё раз?");
}

std::string RepeatCaption() { return Cp1251("Повторная передача"); }

SendRecord ServerUpload::record(const WrittenRegister& written) {
  return SendRecord(journal_, problems_, clock_, AboutRegister(written));
}

void ServerUpload::Declined(const WrittenRegister& written) {
  record(written).Note(SendEvent::NotSent);
}

void ServerUpload::Send(const WrittenRegister& written, OperatorDialogs& dialogs) {
  SendRecord sending = record(written);
  if (const auto earlier = sending.EarlierSend();
      earlier &&
      dialogs.MessageBox(RepeatQuestion(*earlier), RepeatCaption(), DialogButtons::YesNoDefaultNo,
                         DialogIcon::Warning) != DialogAnswer::Yes) {
    sending.Note(SendEvent::RepeatCancelled);
    return;
  }
  SendRegister(ftp_, dialogs, clock_, server_.address, "kvoter", "kvoter", kRegisterFile,
               "//tmp//kvoter", server_.port, written.summary.Digests, &sending);
}
