// What a build says about itself: the version text of `--version` and the
// lines of the "О программе" box.
#include "form/about.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/codepage.h"

namespace {

TEST(AboutTest, ThisBuildCarriesItsVersionWithTheRevisionItsServerAndItsDay) {
  const BuildInfo& build = ThisBuild();
  // A build that lost its definitions would say 0.0.0-0.
  EXPECT_TRUE(std::regex_match(build.version, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+-[1-9][0-9]*)")))
      << build.version;
  EXPECT_NE(build.version.rfind("0.0.0-", 0), 0u);
  EXPECT_TRUE(std::regex_match(build.date, std::regex(R"(20[0-9]{2}-[01][0-9]-[0-3][0-9])")))
      << build.date;
  EXPECT_FALSE(build.serverAddress.empty());
}

TEST(AboutTest, VersionTextNamesVersionServerAndDate) {
  EXPECT_EQ(VersionText({"1.0.0-2", "10.1.2.3", "2026-12-13"}),
            "kvoter 1.0.0-2\nreceiving server 10.1.2.3\nbuilt 2026-12-13\n");
}

TEST(AboutTest, OnlyTheVersionOptionAsksForTheVersion) {
  struct Case {
    std::vector<const char*> argv;
    bool asks;
  };
  const Case cases[] = {
      {{"kvoter"}, false},
      {{"kvoter", "--version"}, true},
      {{"kvoter", "-platform", "offscreen", "--version"}, true},
      {{"kvoter", "--versions"}, false},
      {{"kvoter", "-version"}, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.argv) line += std::string(a) + " ";
    EXPECT_EQ(AsksForVersion(static_cast<int>(c.argv.size()), c.argv.data()), c.asks) << line;
  }
}

TEST(AboutTest, TheBoxNamesTheBuildTheServerInUseAndTheWorkingFolder) {
  const BuildInfo build{"1.0.0-3", "10.1.2.3", "2026-12-13"};
  struct Case {
    ServerSettings server;
    std::string folder;  // the host's bytes
    std::string serverLine, folderLine;
  };
  const Case cases[] = {
      {{"10.1.2.3", "21"}, "/tmp/pen", "Сервер приёма: 10.1.2.3", "Рабочая папка: /tmp/pen"},
      // Another port than FTP's own is named; a Cyrillic folder is shown in
      // letters.
      {{"127.0.0.1", "2121"},
#ifdef _WIN32
       Cp1251("c:\\tmp\\пен"),  // Windows names are 1251 at the boundary
       "Сервер приёма: 127.0.0.1:2121",
       "Рабочая папка: c:\\tmp\\пен"},
#else
       "/tmp/\xD0\xBF\xD0\xB5\xD0\xBD",  // the host's UTF-8 for "пен"
       "Сервер приёма: 127.0.0.1:2121",
       "Рабочая папка: /tmp/пен"},
#endif
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = AboutLines(build, c.server, {"/tmp", c.folder});
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  Cp1251("Обработка dbf для kvoter"), Cp1251("Версия: 1.0.0-3"),
                  Cp1251("Дата сборки: 13.12.2026"), Cp1251(c.serverLine), Cp1251(c.folderLine)}))
        << c.folderLine;
  }
  EXPECT_EQ(AboutCaption(), Cp1251("О программе"));
}

}  // namespace
