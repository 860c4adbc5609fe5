/*
 * Computes SHA-256 by feeding 64-byte blocks to one of two compression routines. One is portable;
 * the other uses the processor's SHA instructions on x86-64 GCC or Clang builds, and each object
 * chooses between them once, in its constructor. Update keeps partial input in pending_ and
 * compresses whole blocks straight from the caller's bytes. Finish appends the padding through
 * Update, marks the object finished and writes out the eight state words. Update ignores input
 * while finished_ is set, so Reset must come before any reuse.
 */
#include "platform/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
// This is defined only where cpuid.h and the target attribute exist; elsewhere the stubs below
// leave the portable routine as the only path.
#define KVOTER_SHA_INSTRUCTIONS 1
#endif

namespace {

constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Expands the block's 16 big-endian words into 64 schedule words and runs the 64 rounds on a copy
// of the state. It then adds the result into the state, so each block's output depends on every
// block before it.
void CompressPortable(std::array<uint32_t, 8>& state, const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = BigEndian32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // All arithmetic is on uint32_t, so sums wrap modulo 2^32 as the standard's additions require.
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[static_cast<size_t>(i)] + w[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#ifdef KVOTER_SHA_INSTRUCTIONS

bool ProcessorHasShaInstructions() {
  // The processor is asked only once per run: the static is set on the first call and reused by
  // every later Sha256.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool sha = (b >> 29) & 1;
    return ssse3 && sse41 && sha;
  }();
  return has;
}

// The same rounds with the SHA instructions: the state is kept as the
// halves ABEF and CDGH that they work on, four rounds' message words at a
// time, each next four made from the four before them.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithInstructions(
    std::array<uint32_t, 8>& state, const uint8_t* blocks, size_t count) {
  const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i cdab =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  // These blends, with the shuffles above, rearrange the eight state words into the ABEF and CDGH
  // halves; the stores after the loop put them back in order.
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    __m128i w[4];
    for (int group = 0; group < 16; ++group) {
      // w is a ring of four groups of four words. Before it is overwritten, w[group % 4] still
      // holds group - 4, the oldest words the schedule needs.
      __m128i& words = w[group % 4];
      if (group < 4) {
        words = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byteOrder);
      } else {
        const __m128i& before1 = w[(group - 1) % 4];
        const __m128i& before2 = w[(group - 2) % 4];
        const __m128i& before3 = w[(group - 3) % 4];
        // msg1 combines the group four back with the one three back. The alignr supplies the words
        // seven back, and msg2 folds in the newest group, giving the next four schedule words.
        words = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(words, before3),
                                                   _mm_alignr_epi8(before1, before2, 4)),
                                     before1);
      }
      __m128i message = _mm_add_epi32(
          words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
      // Each sha256rnds2 does two rounds, so this pair does the group's four, and 16 groups make
      // the 64 rounds.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    // Adds the block's starting state back in, as CompressPortable does at its end.
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

#else

bool ProcessorHasShaInstructions() { return false; }

void CompressWithInstructions(std::array<uint32_t, 8>&, const uint8_t*, size_t) {}

#endif

}  // namespace

Sha256::Sha256(bool processorInstructions)
    : processorInstructions_(processorInstructions && ProcessorHasShaInstructions()) {
  Reset();
}

void Sha256::Reset() {
  state_ = kInitialState;
  pendingSize_ = 0;
  totalBytes_ = 0;
  finished_ = false;
}

void Sha256::Compress(const uint8_t* blocks, size_t count) {
  if (processorInstructions_) return CompressWithInstructions(state_, blocks, count);
  for (; count > 0; --count, blocks += 64) CompressPortable(state_, blocks);
}

void Sha256::Update(std::string_view bytes) {
  if (finished_) return;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  totalBytes_ += n;
  if (pendingSize_ > 0) {
    const size_t take = std::min(n, pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    n -= take;
    // The input did not fill the pending block, so all of it now sits in pending_ and nothing is
    // compressed.
    if (pendingSize_ < pending_.size()) return;
    Compress(pending_.data(), 1);
    pendingSize_ = 0;
  }
  // Only the remainder under 64 bytes is copied. For example, with 60 bytes pending and 10 given,
  // 4 complete the pending block, no whole blocks follow and 6 are kept.
  Compress(p, n / 64);
  p += n / 64 * 64;
  n %= 64;
  std::memcpy(pending_.data(), p, n);
  pendingSize_ = n;
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  if (!finished_) {
    // The message, a 1 bit, zeros, then its length in bits as 64 bits,
    // big-endian, ending on a block boundary.
    const uint64_t bits = totalBytes_ * 8;
    uint8_t tail[72] = {0x80};
    // With 3 bytes pending this gives 52 zeros and a 61-byte tail, one block. With 56 pending it
    // gives 63 zeros and a 72-byte tail, the array's full size, spilling into a second block.
    const size_t zeros = (pendingSize_ < 56 ? 56 : 120) - pendingSize_ - 1;
    for (int i = 0; i < 8; ++i) tail[1 + zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    const uint64_t length = totalBytes_;
    // The tail must go through Update before finished_ is set, because Update then ignores input.
    // totalBytes_ is restored afterwards so it excludes the padding.
    Update(std::string_view(reinterpret_cast<const char*>(tail), 1 + zeros + 8));
    totalBytes_ = length;
    finished_ = true;
  }
  // Each state word is written most significant byte first.
  for (size_t i = 0; i < 8; ++i)
    for (size_t k = 0; k < 4; ++k)
      digest[4 * i + k] = static_cast<uint8_t>(state_[i] >> (24 - 8 * k));
  return digest;
}

Sha256Digest Sha256Of(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.Finish();
}

std::string Sha256Hex(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const uint8_t byte : digest) {
    // High nibble first, so the byte 0xba becomes "ba".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}
