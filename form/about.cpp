/*
 * Builds what the program says about itself. ThisBuild holds the version, server address and build
 * date fixed at compile time, with fallbacks when the build defines none. VersionText renders them
 * as three ASCII lines. AboutLines joins them with the server, working folder and journal in use
 * into 1251 lines for the about box, with the date shown day first.
 */
#include "form/about.h"

#include <cstring>

#include "form/build_date.h"  // KVOTER_BUILD_DATE, made by the build
#include "platform/codepage.h"
#include "platform/host_names.h"

#ifndef KVOTER_VERSION
#define KVOTER_VERSION "0.0.0-0"
#endif
#ifndef KVOTER_SERVER_ADDRESS
#define KVOTER_SERVER_ADDRESS "127.0.0.1"
#endif

namespace {

// "2026-12-13" as "13.12.2026"; anything else as it is.
std::string RussianDate(const std::string& iso) {
  // Only the length and the two dashes are checked; the digits are taken as they come.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

}  // namespace

const BuildInfo& ThisBuild() {
  static const BuildInfo build{KVOTER_VERSION, KVOTER_SERVER_ADDRESS, KVOTER_BUILD_DATE};
  return build;
}

bool AsksForVersion(int argc, const char* const argv[]) {
  // Starts at 1, past the program's name; any position matches, but only this exact spelling.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) return true;
  return false;
}

std::string VersionText(const BuildInfo& build) {
  return "kvoter " + build.version + "\nreceiving server " + build.serverAddress + "\nbuilt " +
         build.date + "\n";
}

std::string AboutCaption() { return Cp1251("О программе"); }

std::vector<std::string> AboutLines(const BuildInfo& build, const ServerSettings& server,
                                    const WorkFolder& work, const std::string& journal) {
  // The server the window sends to; its port only when it is not FTP's own.
  std::string address = server.address;
  if (server.port != "21") address += ":" + server.port;
  std::vector<std::string> lines{
      Cp1251("Обработка dbf для kvoter"),
      Cp1251("Версия: ") + build.version,
      Cp1251("Дата сборки: ") + RussianDate(build.date),
      Cp1251("Сервер приёма: ") + address,
      Cp1251("Рабочая папка: ") + HostNameForDisplay(work.folder),
  };
  if (!journal.empty()) lines.push_back(Cp1251("Журнал отправки: ") + HostNameForDisplay(journal));
  return lines;
}
