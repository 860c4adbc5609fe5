// Where a processing run hands the register it wrote, once the operator has
// answered its summary: the run knows only this interface. The window hands
// in the real one, which sends the register to the receiving server and
// keeps the journal of sent registers (transfer/send_register.h); tests may
// hand one that records. Send shows its questions and results through the
// run's dialogs and raises whatever ends the upload; the run does not catch
// it. Texts are code page 1251 bytes, names the host's own bytes.
#pragma once

#include <string>
#include <vector>

#include "register/operator_dialogs.h"
#include "register/register_writer.h"

// A register as its run wrote it.
struct WrittenRegister {
  std::string directory;           // the run's folder (also the current one)
  std::vector<std::string> lists;  // the ticked lists, in check-list order
  RegisterSummary summary;         // count, total, the two files' digests
};

class RegisterUpload {
 public:
  virtual ~RegisterUpload() = default;
  // No at the summary: the register stays where it is.
  virtual void Declined(const WrittenRegister& written) = 0;
  // Yes at the summary: the register and its control file go, as written.
  virtual void Send(const WrittenRegister& written, OperatorDialogs& dialogs) = 0;
};
