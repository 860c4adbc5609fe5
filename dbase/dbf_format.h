// The dBASE file layout as data: the 32-byte table header, the 32-byte field
// descriptor, the marker bytes and the known version bytes. A table file is
// header, descriptors, 0x0D, (Visual FoxPro: a 263-byte backlink area), then
// records of `record length` bytes from `header length` on, each opened by
// its deletion flag, and a 0x1A end marker. Little-endian integers.
#pragma once

#include <cstddef>
#include <cstdint>

struct LayoutField {
  const char* name;
  size_t offset;
  size_t width;
};

namespace dbf {

inline constexpr size_t kHeaderSize = 32;
inline constexpr LayoutField kVersion{"version", 0, 1};
inline constexpr LayoutField kUpdateYear{"last update year", 1, 1};
inline constexpr LayoutField kRecordCount{"record count", 4, 4};
inline constexpr LayoutField kHeaderLength{"header length", 8, 2};
inline constexpr LayoutField kRecordLength{"record length", 10, 2};
inline constexpr LayoutField kLanguageDriver{"language driver", 29, 1};

inline constexpr size_t kDescriptorSize = 32;
inline constexpr LayoutField kFieldName{"field name", 0, 11};
inline constexpr LayoutField kFieldType{"field type", 11, 1};
inline constexpr LayoutField kFieldOffset{"field offset", 12, 4};
inline constexpr LayoutField kFieldLength{"field length", 16, 1};
inline constexpr LayoutField kFieldDecimals{"field decimals", 17, 1};
inline constexpr LayoutField kFieldFlags{"field flags (Visual FoxPro)", 18, 1};
inline constexpr uint8_t kSystemFieldFlag = 0x01;  // hidden, e.g. _NullFlags

inline constexpr uint8_t kTerminator = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';
inline constexpr size_t kBacklinkSize = 263;
inline constexpr size_t kMaxNameLength = 10;

inline constexpr uint8_t kLanguage1251 = 0xC9;
inline constexpr uint8_t kLanguages866[] = {0x26, 0x65};
inline constexpr uint8_t kVersionDbase3 = 0x03;

struct VersionInfo {
  uint8_t version;
  const char* description;
  bool backlink;  // Visual FoxPro: 263 bytes follow the terminator
};

inline constexpr VersionInfo kVersions[] = {
    {0x02, "FoxBase", false},
    {0x03, "dBASE III / FoxPro", false},
    {0x04, "dBASE IV", false},
    {0x05, "dBASE V", false},
    {0x30, "Visual FoxPro", true},
    {0x31, "Visual FoxPro with autoincrement", true},
    {0x32, "Visual FoxPro with varchar", true},
    {0x43, "dBASE IV SQL table with memo", false},
    {0x63, "dBASE IV SQL system table with memo", false},
    {0x83, "dBASE III with memo", false},
    {0x8B, "dBASE IV with memo", false},
    {0x8E, "dBASE IV with SQL table", false},
    {0xCB, "dBASE IV SQL table with memo", false},
    {0xE5, "Clipper SIX with memo", false},
    {0xF5, "FoxPro with memo", false},
    {0xFB, "FoxBase with memo", false},
};

const VersionInfo* FindVersion(uint8_t version);
uint32_t GetUnsigned(const uint8_t* base, LayoutField f);
void PutUnsigned(uint8_t* base, LayoutField f, uint32_t value);

// The one little-endian rule of the files: an unsigned number of `width`
// bytes (up to four) at `at`, lowest byte first, as the header's counts and
// the binary fields (I, B, T, Y) store it.
inline uint32_t ReadLittleEndian(const void* at, size_t width) {
  const auto* bytes = static_cast<const uint8_t*>(at);
  uint32_t v = 0;
  for (size_t i = width; i > 0; --i) v = (v << 8) | bytes[i - 1];
  return v;
}
inline void WriteLittleEndian(void* at, size_t width, uint32_t value) {
  auto* bytes = static_cast<uint8_t*>(at);
  for (size_t i = 0; i < width; ++i, value >>= 8) bytes[i] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace dbf
