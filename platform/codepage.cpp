#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Upper halves (bytes 0x80..0xFF) of the conversions between 1251 and 866;
// bytes below 0x80 map to themselves. Each row: eight source bytes, the
// characters they stand for in the source code page.
//
// 1251 -> 866. Letters, Ё/ё, Є/є, Ї/ї, Ў/ў, °, ·, №, ¤ and the no-break
// blank have exact counterparts. Without one, Windows substitutes:
//   ‚ ’ ‘ -> '   „ “ ” -> "   … -> :   ‰ -> %   ‹ « -> <   › » -> >
//   – — soft hyphen -> -   ™ -> T   © -> c   ® -> R   ± -> +
//   † -> ┼   ‡ -> ╪   ¦ -> │   ¬ -> ┐   • -> 0x07   § -> 0x15   ¶ -> 0x14
//   µ -> ч (0xE7)
// and "?" for Ђ Ѓ ѓ € Љ Њ Ќ Ћ Џ ђ љ њ ќ ћ џ Ј Ґ ґ І і ј Ѕ ѕ and the
// unassigned byte 0x98.
constexpr std::array<uint8_t, 128> k1251To866 = {
    0x3F, 0x3F, 0x27, 0x3F, 0x22, 0x3A, 0xC5, 0xD8,  // 80 Ђ Ѓ ‚ ѓ „ … † ‡
    0x3F, 0x25, 0x3F, 0x3C, 0x3F, 0x3F, 0x3F, 0x3F,  // 88 € ‰ Љ ‹ Њ Ќ Ћ Џ
    0x3F, 0x27, 0x27, 0x22, 0x22, 0x07, 0x2D, 0x2D,  // 90 ђ ‘ ’ “ ” • – —
    0x3F, 0x54, 0x3F, 0x3E, 0x3F, 0x3F, 0x3F, 0x3F,  // 98 (none) ™ љ › њ ќ ћ џ
    0xFF, 0xF6, 0xF7, 0x3F, 0xFD, 0x3F, 0xB3, 0x15,  // A0 nbsp Ў ў Ј ¤ Ґ ¦ §
    0xF0, 0x63, 0xF2, 0x3C, 0xBF, 0x2D, 0x52, 0xF4,  // A8 Ё © Є « ¬ shy ® Ї
    0xF8, 0x2B, 0x3F, 0x3F, 0x3F, 0xE7, 0x14, 0xFA,  // B0 ° ± І і ґ µ ¶ ·
    0xF1, 0xFC, 0xF3, 0x3E, 0x3F, 0x3F, 0x3F, 0xF5,  // B8 ё № є » ј Ѕ ѕ ї
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,  // C0 А Б В Г Д Е Ж З
    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,  // C8 И Й К Л М Н О П
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,  // D0 Р С Т У Ф Х Ц Ч
    0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // D8 Ш Щ Ъ Ы Ь Э Ю Я
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,  // E0 а б в г д е ж з
    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // E8 и й к л м н о п
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,  // F0 р с т у ф х ц ч
    0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // F8 ш щ ъ ы ь э ю я
};

// 866 -> 1251. Letters and the special characters of 0xF0..0xFF other than
// ∙ √ ■ have exact counterparts. Without one, Windows substitutes for the
// box and block characters - = + | L T г ¦ ¬ as the shape suggests, and
// ∙ -> • (0x95), √ -> v, ■ -> ¦.
constexpr std::array<uint8_t, 128> k866To1251 = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,  // 80 А Б В Г Д Е Ж З
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,  // 88 И Й К Л М Н О П
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,  // 90 Р С Т У Ф Х Ц Ч
    0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // 98 Ш Щ Ъ Ы Ь Э Ю Я
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,  // A0 а б в г д е ж з
    0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // A8 и й к л м н о п
    0x2D, 0x2D, 0x2D, 0xA6, 0x2B, 0xA6, 0xA6, 0xAC,  // B0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0xAC, 0xA6, 0xA6, 0xAC, 0x2D, 0x2D, 0x2D, 0xAC,  // B8 ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x4C, 0x2B, 0x54, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6,  // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x4C, 0xE3, 0xA6, 0x54, 0xA6, 0x3D, 0x2B, 0xA6,  // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0xA6, 0x54, 0x54, 0x4C, 0x4C, 0x2D, 0xE3, 0x2B,  // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x2B, 0x2D, 0x2D, 0x2D, 0x2D, 0xA6, 0xA6, 0x2D,  // D8 ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,  // E0 р с т у ф х ц ч
    0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // E8 ш щ ъ ы ь э ю я
    0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,  // F0 Ё ё Є є Ї ї Ў ў
    0xB0, 0x95, 0xB7, 0x76, 0xB9, 0xA4, 0xA6, 0xA0,  // F8 ° ∙ · √ № ¤ ■ nbsp
};

// Unicode characters of the upper halves; bytes below 0x80 are ASCII.
// 1251's unassigned 0x98 stands for U+0098, as on Windows.
constexpr std::array<char32_t, 128> k1251Unicode = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // А..Я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // а..я
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

constexpr std::array<char32_t, 128> k866Unicode = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // А..Я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // а..п
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // boxes
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // р..я
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // Ё ё Є є Ї ї Ў ў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // ° ∙ · √ № ¤ ■ nbsp
};

// All 256 bytes: the lower half unchanged, then the upper half.
constexpr std::array<uint8_t, 256> Full(const std::array<uint8_t, 128>& upper) {
  std::array<uint8_t, 256> full{};
  for (size_t b = 0; b < 256; ++b) full[b] = b < 0x80 ? static_cast<uint8_t>(b) : upper[b - 0x80];
  return full;
}

constexpr std::array<uint8_t, 256> kFull1251To866 = Full(k1251To866);
constexpr std::array<uint8_t, 256> kFull866To1251 = Full(k866To1251);

// The lower half maps to itself, so eight bytes below 0x80 at once are
// passed over unread by the table.
void TranslateInPlace(char* text, size_t size, const std::array<uint8_t, 256>& table) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, text + i, sizeof eight);
    if ((eight & 0x8080808080808080u) == 0) continue;
    for (size_t k = i; k < i + 8; ++k)
      text[k] = static_cast<char>(table[static_cast<uint8_t>(text[k])]);
  }
  for (; i < size; ++i) text[i] = static_cast<char>(table[static_cast<uint8_t>(text[i])]);
}

std::string Translate(std::string_view text, const std::array<uint8_t, 256>& table) {
  std::string out(text);
  TranslateInPlace(out.data(), out.size(), table);
  return out;
}

// Unicode character -> byte of one code page, for the upper half.
class Encoder {
 public:
  explicit Encoder(const std::array<char32_t, 128>& unicode) {
    for (size_t i = 0; i < unicode.size(); ++i)
      pairs_.emplace_back(unicode[i], static_cast<char>(0x80 + i));
    std::sort(pairs_.begin(), pairs_.end());
  }
  char Encode(char32_t u) const {
    if (u < 0x80) return static_cast<char>(u);
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), u,
                               [](const auto& pair, char32_t key) { return pair.first < key; });
    return it != pairs_.end() && it->first == u ? it->second : '?';
  }

 private:
  std::vector<std::pair<char32_t, char>> pairs_;
};

// Decodes one UTF-8 sequence at `i`, advancing it; a malformed byte gives
// U+FFFD and advances by one.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  constexpr char32_t kBad = 0xFFFD;
  const auto b0 = static_cast<uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t u = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, u = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, u = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, u = b0 & 0x07, min = 0x10000;
  } else {
    return kBad;
  }
  if (i + extra > s.size()) return kBad;
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return kBad;
    u = (u << 6) | (b & 0x3F);
  }
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return kBad;
  i += extra;
  return u;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string FromUtf8(std::string_view utf8, const Encoder& encoder) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out += encoder.Encode(DecodeUtf8(utf8, i));
  return out;
}

std::string ToUtf8(std::string_view text, const std::array<char32_t, 128>& unicode) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    AppendUtf8(out, b < 0x80 ? char32_t{b} : unicode[b - 0x80]);
  }
  return out;
}

}  // namespace

std::string Cp1251ToCp866(std::string_view text) { return Translate(text, kFull1251To866); }
void Cp1251ToCp866InPlace(char* text, size_t size) { TranslateInPlace(text, size, kFull1251To866); }
std::string Cp866ToCp1251(std::string_view text) { return Translate(text, kFull866To1251); }
void Cp866ToCp1251InPlace(char* text, size_t size) { TranslateInPlace(text, size, kFull866To1251); }

std::string Utf8ToCp1251(std::string_view utf8) {
  static const Encoder encoder(k1251Unicode);
  return FromUtf8(utf8, encoder);
}

std::string Utf8ToCp866(std::string_view utf8) {
  static const Encoder encoder(k866Unicode);
  return FromUtf8(utf8, encoder);
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    // U+FFFD also marks a malformed byte: only its own three bytes are valid.
    if (DecodeUtf8(text, i) == 0xFFFD && text.substr(at, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string Cp1251ToUtf8(std::string_view text) { return ToUtf8(text, k1251Unicode); }
std::string Cp866ToUtf8(std::string_view text) { return ToUtf8(text, k866Unicode); }

std::u16string Cp1251ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += static_cast<char16_t>(b < 0x80 ? b : k1251Unicode[b - 0x80]);
  }
  return out;
}

std::string Utf16ToCp1251(std::u16string_view text, bool* lossy) {
  static const Encoder encoder(k1251Unicode);
  std::string out;
  out.reserve(text.size());
  bool lost = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // A pair of surrogates is one character (none of which 1251 has).
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      u = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
    const char c = encoder.Encode(u);
    if (c == '?' && u != U'?') lost = true;
    out += c;
  }
  if (lossy != nullptr) *lossy = lost;
  return out;
}
