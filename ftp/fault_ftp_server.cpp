#include "ftp/fault_ftp_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kSliceMs = 20;
constexpr int kPatienceMs = 5000;  // for its own sends and connections: the client is local
constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kForeign = 0x7F000002;

const std::map<std::string, std::string> kDefaultReplies = {
    {"USER", "331 Password required"}, {"PASS", "230 Logged in"},
    {"CWD", "250 Directory changed"},  {"TYPE", "200 Type set"},
    {"PORT", "200 PORT accepted"},     {"STOR", "150 Opening data connection"},
    {"QUIT", "221 Goodbye"},
};

bool Ready(const Socket& socket, bool forWriting, int timeoutMs) {
  std::vector<PollEntry> entries{{&socket, forWriting}};
  PollSockets(entries, timeoutMs);
  return entries[0].ready;
}

// Waits for `socket` to become readable, in slices so that `stop` is noticed.
bool WaitReadable(const Socket& socket, const std::atomic<bool>& stop) {
  while (!stop)
    if (Ready(socket, false, kSliceMs)) return true;
  return false;
}

// Sends the line whole, giving up quietly on a client that takes nothing
// more for kPatienceMs or is gone.
void SendText(const Socket& socket, const std::string& text) {
  std::string line = text + "\r\n";
  size_t done = 0;
  try {
    while (done < line.size()) {
      size_t sent = SendSome(socket, line.data() + done, line.size() - done);
      if (sent == 0 && !Ready(socket, true, kPatienceMs)) return;
      done += sent;
    }
  } catch (const NetworkError&) {
  }
}

}  // namespace

struct FaultFtpServer::Session {
  Socket control;
  Socket data;
  Endpoint dataPeer;
  std::string pending;
  std::vector<Socket> keptOpen;  // data connections never closed, until the session ends
};

FaultFtpServer::FaultFtpServer(FaultScript script) : script_(std::move(script)) {
  try {
    listener_ = ListenOn(kLoopback, 4);
    port_ = LocalEndpoint(listener_).port;
  } catch (const NetworkError& e) {
    throw std::runtime_error(std::string("fault server cannot listen: ") + e.what());
  }
  thread_ = std::thread([this] { Run(); });
}

FaultFtpServer::~FaultFtpServer() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> FaultFtpServer::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

int FaultFtpServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

std::map<std::string, std::string> FaultFtpServer::Files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::string FaultFtpServer::NextReply(const std::string& verb) {
  auto scripted = script_.replies.find(verb);
  if (scripted == script_.replies.end() || scripted->second.empty()) {
    auto fallback = kDefaultReplies.find(verb);
    return fallback == kDefaultReplies.end() ? "502 Command not implemented" : fallback->second;
  }
  size_t& n = used_[verb];
  const std::vector<std::string>& list = scripted->second;
  return list[std::min(n++, list.size() - 1)];
}

void FaultFtpServer::Run() {
  while (WaitReadable(listener_, stop_)) {
    Socket control;
    try {
      control = AcceptWaiting(listener_);
    } catch (const NetworkError&) {
    }
    if (!control.Valid()) continue;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    try {
      Serve(std::move(control));
    } catch (const NetworkError&) {
      // The client went away in a way the script did not ask for; the test
      // sees it in what was recorded.
    }
  }
}

namespace {

// Reads one command line; false when the client went away or the server stops.
bool ReadLine(const Socket& socket, std::string& pending, std::string& line,
              const std::atomic<bool>& stop) {
  for (;;) {
    size_t end = pending.find("\r\n");
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 2);
      return true;
    }
    if (!WaitReadable(socket, stop)) return false;
    char buffer[4096];
    long n = ReceiveSome(socket, buffer, sizeof buffer);
    if (n == 0) return false;
    if (n > 0) pending.append(buffer, static_cast<size_t>(n));
  }
}

bool ParsePort(const std::string& argument, Endpoint& peer) {
  unsigned h[6];
  if (std::sscanf(argument.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4],
                  &h[5]) != 6)
    return false;
  peer.address = (h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
  peer.port = static_cast<uint16_t>(h[4] * 256 + h[5]);
  return true;
}

// The data connection to the client's announced port; invalid when it cannot
// be made within kPatienceMs.
Socket ConnectData(const Endpoint& peer, DataFault fault) {
  ConnectOptions options;
  if (fault == DataFault::StopReading) options.receiveBufferBytes = 64 * 1024;  // fills sooner
  if (fault == DataFault::ForeignAddress) options.from = kForeign;
  try {
    Socket data = StartConnect(peer, options);
    if (Ready(data, true, kPatienceMs) && ConnectOutcome(data).empty()) return data;
  } catch (const NetworkError&) {
  }
  return Socket();
}

}  // namespace

void FaultFtpServer::Serve(Socket control) {
  Session s;
  s.control = std::move(control);
  if (script_.greeting != kSilent) SendText(s.control, script_.greeting);
  std::string line;
  while (ReadLine(s.control, s.pending, line, stop_)) {
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(line);
    }
    std::string verb = line.substr(0, line.find(' '));
    std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
    std::string reply = NextReply(verb);
    if (reply == kClose) return;
    if (reply.size() > kClose.size() && reply.ends_with(kClose)) {  // reply, then close
      SendText(s.control, reply.substr(0, reply.size() - kClose.size()));
      return;
    }
    bool accepted = reply[0] == '1' || reply[0] == '2';
    if (verb == "PORT" && accepted && ParsePort(argument, s.dataPeer) && script_.connectAtPort &&
        script_.data != DataFault::NeverConnect)
      s.data = ConnectData(s.dataPeer, script_.data);
    // The data connection is made before the STOR's preliminary reply: the
    // client sends nothing before it reads that reply, so a client quick to
    // send, fail and reset cannot turn the connect's own outcome into a
    // failure (which would leave its transfer without a reply).
    const bool storing = verb == "STOR" && reply[0] == '1';
    if (storing && script_.data != DataFault::NeverConnect && !s.data.Valid())
      s.data = ConnectData(s.dataPeer, script_.data);
    if (reply != kSilent) SendText(s.control, reply);
    if (verb == "QUIT" && accepted) return;
    if (!storing) continue;

    if (script_.data == DataFault::NeverConnect) continue;
    if (!s.data.Valid()) continue;  // the client listens no more
    if (script_.data == DataFault::StopReading || script_.data == DataFault::ForeignAddress)
      continue;
    if (script_.data == DataFault::ReplyBeforeReading) {
      if (script_.completion != kSilent) SendText(s.control, script_.completion);
      // The close comes well after the reply, so that the client meets
      // them in that order on every host: wine reports the reset of a close
      // over unread bytes as a clean end, which a close arriving together
      // with the reply would otherwise pass for.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      s.data.Close();
      std::lock_guard lock(mutex_);
      files_[argument] = "";
      continue;
    }
    std::string bytes;
    char buffer[65536];
    try {
      while (WaitReadable(s.data, stop_)) {
        size_t want = sizeof buffer;
        if (script_.data == DataFault::DropAfterBytes)
          want = std::min(want, script_.dropAfterBytes - bytes.size());
        if (want == 0) break;
        long n = ReceiveSome(s.data, buffer, want);
        if (n == 0) break;
        if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
      }
    } catch (const NetworkError&) {
      // a reset by the client ends the file as far as it came
    }
    if (script_.data == DataFault::DropAfterBytes || script_.data == DataFault::ResetAtEnd)
      ResetConnection(s.data);
    else if (script_.data == DataFault::KeepOpen)
      s.keptOpen.push_back(std::move(s.data));
    else
      s.data.Close();
    {
      std::lock_guard lock(mutex_);
      files_[argument] = bytes;
    }
    if (script_.completion == kClose) return;
    if (script_.completion != kSilent) SendText(s.control, script_.completion);
  }
}
