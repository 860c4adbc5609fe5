// SHA-256 (FIPS 180-4) of bytes, to tell whether a file is still the one the
// system wrote: the register step keeps the digests of the register and the
// control file, the upload compares them with the bytes it is about to send.
// A Sha256 is fed any number of pieces with Update and gives the digest of
// their concatenation with Finish (again the same digest if called again);
// after Finish it takes nothing more until Reset. Pure computation over 8-bit bytes: no state
// shared between objects, nothing raised, the caller's bytes are only read during Update.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  // With `processorInstructions` the x86-64 SHA instructions are used where
  // the processor has them (several times faster); without, the portable
  // computation alone (the tests compare the two).
  explicit Sha256(bool processorInstructions = true);
  void Reset();
  void Update(std::string_view bytes);
  Sha256Digest Finish();

 private:
  void Compress(const uint8_t* blocks, size_t count);

  std::array<uint32_t, 8> state_{};
  std::array<uint8_t, 64> pending_{};  // the start of a block not yet compressed
  size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
  bool finished_ = false;
  bool processorInstructions_ = false;
};

// The digest of `bytes` in one call.
Sha256Digest Sha256Of(std::string_view bytes);

// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string Sha256Hex(const Sha256Digest& digest);
