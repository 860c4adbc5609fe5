#include "register/processing_run.h"

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/host_names.h"
#include "platform/sha256.h"
#include "register/combined_table.h"
#include "register/dump.h"
#include "register/register_writer.h"
#include "register/run_files.h"
#include "transfer/send_register.h"

namespace {

// The engine keeps the tables it wrote open between statements. A run lets
// them go when it ends, however it ends: Windows lets no one replace or
// delete a file a process holds open and mapped, so a list kept would stop
// the next unpacking from emptying the working folder, or the operator from
// replacing a list.
class ReleaseTablesAtEnd {
 public:
  explicit ReleaseTablesAtEnd(Database& database) : database_(database) {}
  ReleaseTablesAtEnd(const ReleaseTablesAtEnd&) = delete;
  ReleaseTablesAtEnd& operator=(const ReleaseTablesAtEnd&) = delete;
  ~ReleaseTablesAtEnd() { database_.CloseTables(); }

 private:
  Database& database_;
};

// What every journal line of this register says about it.
JournalLine AboutRegister(RunWindow& window, const std::vector<std::string>& ticked,
                          const RegisterSummary& result) {
  JournalLine about;
  about.recordCount = std::to_string(result.RecordCount);
  about.total = result.TotalText;
  about.directory = HostNameForDisplay(window.Directory());
  for (const auto& list : ticked)
    about.lists += (about.lists.empty() ? "" : ",") + HostNameForDisplay(list);
  about.registerSha = Sha256Hex(result.Digests.Register);
  about.controlSha = Sha256Hex(result.Digests.Control);
  return about;
}

}  // namespace

std::string RepeatQuestion(const JournalLine& sent) {
  return Cp1251("Этот реестр уже передан ") + JournalDate(sent.when.date) + Cp1251(" в ") +
         JournalTime(sent.when) + Cp1251(" как ") + sent.registerName +
         Cp1251(".\nПередать его ещё раз?");
}

std::string RepeatCaption() { return Cp1251("Повторная передача"); }

void ProcessingRun(RunWindow& window, const RunServices& services, const ServerSettings& server) {
  const std::vector<std::string> ticked = window.TickedNames();
  if (ticked.empty()) {
    window.MessageBox(Cp1251("Ни один файл не выбран"), "", DialogButtons::Ok, DialogIcon::None);
    return;
  }

  // A name the host cannot be reached by stops the run before it writes.
  RefuseUnusableName(window.Directory());
  for (const auto& list : ticked) RefuseUnusableName(list);

  // One run at a time in a directory, until its check list is refilled:
  // another would replace the combined table, the dump or the register
  // under this one, or send its register after this one's summary. The
  // tables are let go before the directory.
  const std::unique_ptr<FolderLock> lock = services.locks.Lock(window.Directory());
  Database& database = services.Query1.Db();
  const ReleaseTablesAtEnd release(database);
  database.HoldTables(window.Directory(), ticked);

  for (const auto& list : ticked)
    RunStatement(services.Query1, window.Directory(),
                 LchetUpdateStatement(list, window.LayoutFlag()));
  RunStatement(services.Query1, window.Directory(), CreateCombinedStatement(window.LayoutFlag()));

  for (const auto& list : ticked)
    ImportTable(kCombinedTable, list, window.Directory(), services.Query1, services.Query2, window);
  if (ticked.size() >= 2) RemapBranchCodes(kCombinedTable, window.Directory(), services.Query1);

  DumpTable(database, kCombinedTable, window.Directory(), JoinPath(window.Directory(), kDumpFile),
            "dos", true);
  const RegisterSummary result = WriteRegister(window.Directory(), window.LayoutFlag());

  const std::string summary = Cp1251("Данные по списку:\nКоличество записей - ") +
                              std::to_string(result.RecordCount) + Cp1251("\nОбщая сумма - ") +
                              result.TotalText + Cp1251("\nПередать Список в АС ТЛК?");
  SendRecord record(services.journal, window, services.clock,
                    AboutRegister(window, ticked, result));
  if (window.MessageBox(summary, Cp1251("Список"), DialogButtons::YesNo, DialogIcon::None) !=
      DialogAnswer::Yes) {
    record.Note(SendEvent::NotSent);
  } else if (const auto earlier = record.EarlierSend();
             earlier && window.MessageBox(RepeatQuestion(*earlier), RepeatCaption(),
                                          DialogButtons::YesNoDefaultNo,
                                          DialogIcon::Warning) != DialogAnswer::Yes) {
    record.Note(SendEvent::RepeatCancelled);
  } else {
    SendRegister(services.ftp, window, services.clock, server.address, "kvoter", "kvoter",
                 kRegisterFile, "//tmp//kvoter", server.port, result.Digests, &record);
  }
  window.RefillCheckList();
}
