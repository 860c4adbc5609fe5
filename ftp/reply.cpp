/*
 * Turns received bytes into FTP replies in three steps. LineSplitter cuts lines at LF and drops a
 * CR just before it, with length limits. ReplyReader groups lines into single-line or multi-line
 * replies and queues them for Next. ClassifyReply sorts a reply by its first digit. The first
 * FtpError raised while feeding is stored in fault_, and every later Feed or Next raises it again.
 */
#include "ftp/reply.h"

#include "ftp/ftp_error.h"

namespace {

// Shows a received line in an error message without its control bytes.
std::string Printable(std::string_view line) {
  // Keeps at most the first 80 bytes, turns each control byte into '?', and adds "..." when the
  // line was cut. For example, a 100-byte line becomes 80 bytes plus "...".
  std::string out;
  for (char c : line.substr(0, 80)) {
    unsigned char u = static_cast<unsigned char>(c);
    out += (u < 32 || u == 127) ? '?' : c;
  }
  return line.size() > 80 ? out + "..." : out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a line that opens a reply: three digits, the first 1..5, then
// the end of the line, a blank (last line) or a hyphen (more lines follow).
bool ParseCodeLine(const std::string& line, int& code, bool& more) {
  // For example, "220-Hello" gives code 220 and more true, "220" alone gives more false, and
  // "220Ready" fails on its fourth byte.
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return false;
  if (line[0] < '1' || line[0] > '5') return false;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return false;
  code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  more = line.size() > 3 && line[3] == '-';
  return true;
}

}  // namespace

ReplyKind ClassifyReply(const Reply& reply) {
  // Codes from ParseCodeLine lie in 100..599, so the default case means 5xx there. A Reply built
  // by hand with any other code, such as 0, is also classed as PermanentFailure.
  switch (reply.code / 100) {
    case 1:
      return ReplyKind::Preliminary;
    case 2:
      return ReplyKind::Completion;
    case 3:
      return ReplyKind::Intermediate;
    case 4:
      return ReplyKind::TransientFailure;
    default:
      return ReplyKind::PermanentFailure;
  }
}

void LineSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    // Checked before appending, so a line that never ends cannot grow pending_ without bound. The
    // +1 lets a 4096-byte line arrive with its CR, for 4097 bytes in all.
    if (pending_.size() + piece.size() > kMaxLineBytes + 1)  // +1: the CR of CR LF
      throw FtpError("Reply line longer than " + std::to_string(kMaxLineBytes) +
                     " bytes: " + Printable(pending_));
    pending_.append(piece);
    if (end == std::string_view::npos) return;
    // A line ended by a bare LF keeps all its bytes; only a CR just before the LF is dropped.
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    // This catches the line that passed the first check only by its last byte not being a CR. A
    // 4097-byte line ended by a bare LF fails here.
    if (pending_.size() > kMaxLineBytes)
      throw FtpError("Reply line longer than " + std::to_string(kMaxLineBytes) +
                     " bytes: " + Printable(pending_));
    lines_.push_back(std::move(pending_));
    // pending_ is cleared after the move because the state of a moved-from string is not
    // specified.
    pending_.clear();
    // end + 1 skips the LF itself.
    bytes.remove_prefix(end + 1);
  }
}

std::optional<std::string> LineSplitter::NextLine() {
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void ReplyReader::Check() const {
  if (!fault_.empty()) throw FtpError(fault_);
}

// A fault from splitting or from TakeLine is recorded before it is rethrown. Replies queued before
// the fault stay in ready_, but Next raises from then on.
void ReplyReader::Feed(std::string_view bytes) {
  Check();
  try {
    splitter_.Feed(bytes);
    while (auto line = splitter_.NextLine()) TakeLine(std::move(*line));
  } catch (const FtpError& e) {
    fault_ = e.what();
    throw;
  }
}

void ReplyReader::TakeLine(std::string line) {
  int code = 0;
  bool more = false;
  if (!open_) {
    if (!ParseCodeLine(line, code, more)) throw FtpError("Malformed reply: " + Printable(line));
    Reply reply{code, {std::move(line)}};
    if (!more) {
      ready_.push_back(std::move(reply));
      return;
    }
    // Counts the first line's bytes, so the reply's size limit covers its whole text.
    openBytes_ = reply.lines.front().size();
    open_ = std::move(reply);
    return;
  }
  openBytes_ += line.size();
  // The line being added is counted in advance, so a reply holds at most 100 lines. For example,
  // "220-start" followed by 100 other lines fails on the 101st line.
  if (open_->lines.size() + 1 > kMaxReplyLines || openBytes_ > kMaxReplyBytes)
    throw FtpError("Reply " + std::to_string(open_->code) + " longer than " +
                   std::to_string(kMaxReplyLines) + " lines or " + std::to_string(kMaxReplyBytes) +
                   " bytes");
  // Inner lines may hold anything; the reply ends at its own code and a blank.
  bool last = ParseCodeLine(line, code, more) && code == open_->code && !more;
  open_->lines.push_back(std::move(line));
  if (last) {
    ready_.push_back(std::move(*open_));
    open_.reset();
  }
}

std::optional<Reply> ReplyReader::Next() {
  // A reader that has seen malformed input raises here even when replies are still queued.
  Check();
  if (ready_.empty()) return std::nullopt;
  Reply reply = std::move(ready_.front());
  ready_.pop_front();
  return reply;
}
