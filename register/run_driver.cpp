// The processing run without the window, for the tests that kill it or run
// two at once: ticks the one list named on the command line in the
// directory given, answers No to the upload, and reports its progress on
// stdout by single letters: "D" when the imports are done and the dump
// begins, "E" when the register and the control file are written (the
// summary is shown). Exit 0 after the run; 1 when it fails, with the
// message on stderr and on stdout after the letter "F".
#include <cstdio>
#include <string>

#include "ftp/ftp_client.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "register/processing_run.h"

namespace {

void Report(char letter) {
  std::fputc(letter, stdout);
  std::fflush(stdout);
}

class DriverWindow : public RunWindow {
 public:
  DriverWindow(std::string directory, std::string list)
      : directory_(std::move(directory)), list_(std::move(list)) {}

  DialogAnswer MessageBox(const std::string&, const std::string&, DialogButtons buttons,
                          DialogIcon) override {
    if (buttons == DialogButtons::YesNo) Report('E');
    return DialogAnswer::No;
  }
  // The caption comes back after the last import: the dump is next.
  void SetButton2Caption(const std::string& caption) override {
    if (caption == Cp1251("Обработать")) Report('D');
  }
  void SetProgressMin(int) override {}
  void SetProgressMax(int) override {}
  void SetProgressPosition(int value) override { position_ = value; }
  int ProgressPosition() const override { return position_; }
  void Repaint() override {}
  std::vector<std::string> TickedNames() override { return {list_}; }
  bool LayoutFlag() override { return false; }
  std::string Directory() override { return directory_; }
  void RefillCheckList() override {}
  void JournalFailed(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }

 private:
  std::string directory_;
  std::string list_;
  int position_ = 0;
};

// The driver's journal lives as long as the run: it journals nothing to
// any account.
class MemoryJournal : public SendJournal {
 public:
  void Append(const JournalLine& line) override { lines_.push_back(line); }
  std::vector<JournalLine> Read() override { return lines_; }

 private:
  std::vector<JournalLine> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: run_driver DIRECTORY LIST\n");
    return 2;
  }
  try {
    std::string entered;
    if (HostFileSystem().EnterFolder(argv[1], entered) != 0)
      throw InOutError(std::string("Cannot enter ") + argv[1]);
    DriverWindow window(argv[1], argv[2]);
    Query query1, query2;
    FtpClient ftp;
    const FakeClock clock("12:00:00");
    MemoryJournal journal;
    ProcessingRun(window, RunServices{query1, query2, ftp, clock, journal},
                  ServerSettings{"127.0.0.1", "21"});
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::printf("F%s\n", e.what());
    return 1;
  }
  return 0;
}
