// The host-independent part of the socket layer: addresses as text and the
// owning handle's moves.
#include "platform/socket.h"

#include <charconv>

// The moved-from Socket is left without a handle, so its destructor closes nothing.
Socket::Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoSocket; }

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    // Closes this socket's own handle first; the self-move check stops it from closing the very
    // handle it is about to take.
    Close();
    handle_ = other.handle_;
    other.handle_ = kNoSocket;
  }
  return *this;
}

Socket::~Socket() { Close(); }

bool ParseIpv4(const std::string& text, uint32_t& address) {
  uint32_t result = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    const char* digits = p;
    while (p != end && *p >= '0' && *p <= '9' && p - digits < 4) ++p;
    size_t length = static_cast<size_t>(p - digits);
    if (length == 0 || length > 3 || (length > 1 && *digits == '0')) return false;
    unsigned value = 0;
    std::from_chars(digits, p, value);
    if (value > 255) return false;
    result = (result << 8) | value;
  }
  if (p != end) return false;
  address = result;
  return true;
}

std::string FormatEndpoint(const Endpoint& endpoint) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((endpoint.address >> shift) & 255);
    text += shift > 0 ? "." : ":";
  }
  return text + std::to_string(endpoint.port);
}
