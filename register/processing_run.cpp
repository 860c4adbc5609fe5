#include "register/processing_run.h"

#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/host_names.h"
#include "register/combined_table.h"
#include "register/dump.h"
#include "register/register_writer.h"
#include "register/run_files.h"

FinishedRun::FinishedRun(std::unique_ptr<FolderLock> lock, Database& database)
    : lock_(std::move(lock)), database_(&database) {}

FinishedRun::FinishedRun(FinishedRun&& other) noexcept
    : lock_(std::move(other.lock_)), database_(other.database_) {}

// The engine keeps the tables it wrote open between statements. A run lets
// them go when it ends, however it ends: Windows lets no one replace or
// delete a file a process holds open and mapped, so a list kept would stop
// the next unpacking from emptying the working folder, or the operator from
// replacing a list.
FinishedRun::~FinishedRun() {
  if (lock_) database_->CloseTables();
}

FinishedRun ProcessingRun(const std::vector<std::string>& ticked, const std::string& directory,
                          RunView& view, const RunServices& services) {
  if (ticked.empty()) {
    view.MessageBox(Cp1251("Ни один файл не выбран"), "", DialogButtons::Ok, DialogIcon::None);
    return {};
  }

  // A name the host cannot be reached by stops the run before it writes.
  RefuseUnusableName(directory);
  for (const auto& list : ticked) RefuseUnusableName(list);

  // One run at a time in a directory, until its check list is refilled:
  // another would replace the combined table, the dump or the register
  // under this one, or send its register after this one's summary. The
  // tables are let go before the directory.
  Database& database = services.Query1.Db();
  FinishedRun held(services.locks.Lock(directory), database);
  database.HoldTables(directory, ticked);

  for (const auto& list : ticked)
    RunStatement(services.Query1, directory, LchetUpdateStatement(list, view.LayoutFlag()));
  RunStatement(services.Query1, directory, CreateCombinedStatement(view.LayoutFlag()));

  for (const auto& list : ticked)
    ImportTable(kCombinedTable, list, directory, services.Query1, services.Query2, view);
  if (ticked.size() >= 2) RemapBranchCodes(kCombinedTable, directory, services.Query1);

  DumpTable(database, kCombinedTable, directory, JoinPath(directory, kDumpFile), "dos", true);
  const WrittenRegister written{directory, ticked, WriteRegister(directory, view.LayoutFlag())};

  const RegisterSummary& result = written.summary;
  const std::string summary = Cp1251("Данные по списку:\nКоличество записей - ") +
                              std::to_string(result.RecordCount) + Cp1251("\nОбщая сумма - ") +
                              result.TotalText + Cp1251("\nПередать Список в АС ТЛК?");
  if (view.MessageBox(summary, Cp1251("Список"), DialogButtons::YesNo, DialogIcon::None) !=
      DialogAnswer::Yes)
    services.upload.Declined(written);
  else
    services.upload.Send(written, view);
  return held;
}
