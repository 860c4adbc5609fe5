// The processing run without the window, for the tests that kill it or run
// two at once: ticks the one list named on the command line in the
// directory given, answers No to the upload, and reports its progress on
// stdout by single letters: "D" when the imports are done and the dump
// begins, "E" when the register and the control file are written (the
// summary is shown). Exit 0 after the run; 1 when it fails, with the
// message on stderr and on stdout after the letter "F".
#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "register/processing_run.h"

namespace {

void Report(char letter) {
  std::fputc(letter, stdout);
  std::fflush(stdout);
}

class DriverView : public RunView {
 public:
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
  bool LayoutFlag() override { return false; }

 private:
  int position_ = 0;
};

// The driver answers No: its register goes nowhere, and nothing is
// journaled to any account.
class NoUpload : public RegisterUpload {
 public:
  void Declined(const WrittenRegister&) override {}
  void Send(const WrittenRegister&, OperatorDialogs&) override {}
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
    DriverView view;
    Database database(HostFileSystem());
    Query query1(database), query2(database);
    NoUpload upload;
    const FinishedRun run =
        ProcessingRun({argv[2]}, argv[1], view, RunServices{query1, query2, upload});
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::printf("F%s\n", e.what());
    return 1;
  }
  return 0;
}
