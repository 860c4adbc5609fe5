#include "register/dump_format.h"

#include "register/text.h"

namespace {

// Fixed widths by field type; fields of other types with a Size of 0 keep
// their text as it comes.
struct TypeRule {
  TFieldType type;
  int width;
  bool isNumber;  // decimal comma to point, amount completion
};

constexpr TypeRule kTypeRules[] = {
    {ftFloat, kDumpFloatWidth, true},
    {ftDate, 10, false},
    {ftBoolean, 5, false},
};

const TypeRule* RuleFor(TFieldType type) {
  for (const TypeRule& r : kTypeRules)
    if (r.type == type) return &r;
  return nullptr;
}

// "1520.5" -> "1520.50", "12" -> "12.00", "" -> ".00"; "1234" stays; on the
// text at line[from..].
void CompleteAmount(std::string& line, size_t from) {
  const size_t length = line.size() - from;
  if (length >= 2 && line[line.size() - 2] == '.') line += '0';
  if (line.size() - from <= 2) line += ".00";
}

// Cut at `width` or blank-filled on the right, where the text stands.
void PadInPlace(std::string& line, size_t from, int width) {
  line.resize(from + static_cast<size_t>(width < 0 ? 0 : width), ' ');
}

}  // namespace

void AppendDumpField(std::string& line, std::string_view asString, TFieldType type, int size,
                     bool amountFlag) {
  const size_t from = line.size();
  line.append(asString);
  FinishDumpField(line, from, type, size, amountFlag);
}

void FinishDumpField(std::string& line, size_t from, TFieldType type, int size, bool amountFlag) {
  const TypeRule* rule = RuleFor(type);
  if (size > 0) PadInPlace(line, from, size);
  if (rule == nullptr) return;
  if (rule->isNumber) {
    CommaToDotFrom(line, from);
    if (amountFlag) CompleteAmount(line, from);
  }
  PadInPlace(line, from, rule->width);
}
