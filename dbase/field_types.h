// The one table of dBASE field types: for each type letter its TFieldType,
// whether Size reports the declared width, the byte that fills an empty
// value, how stored bytes become the value the program sees (and when they
// are NULL), how a statement's value is written into the field and
// compared with it in a WHERE, and which CREATE TABLE column makes it.
// Everything the engine does by field type goes through FindFieldType (or
// FindCreatedType): grep a letter here. Adding or changing a type touches
// its row and the functions the row names.
// Format never raises: it answers Bad and the caller names file and column;
// encode and prepare answer their reason, which the caller puts after the
// file, column and value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbase/db_types.h"
#include "dbase/decimal.h"

enum class ValueState { Value, Null, Bad };

// The value of a WHERE made ready, once per statement, for comparing with
// the stored bytes of one type; each type uses the members it needs.
struct Comparand {
  std::string text;      // trimmed, in the table's code page
  Decimal number;        // a number's value
  bool null = false;     // a number given as '': matches a blank field only
  int32_t integer = 0;   // a binary integer's value
  bool inRange = false;  // false: no integer field holds it, no row matches
};

struct FieldTypeRule {
  char letter;
  TFieldType type;
  const char* description;
  bool sizeIsWidth;  // Size is the declared width (text), else 0
  char blank;        // fills a value not given on INSERT
  bool decimalText;  // a decimal in text: a refused value says which comma it may hold
  // Stored bytes -> value as text (code page 1251 when cp866 is false or
  // after conversion); `decimals` is the field's declared scale. Leaves
  // `out` empty for Null (and for Bad).
  ValueState (*format)(std::string_view raw, bool cp866, int decimals, std::string& out);
  // The same value appended to `out` (nothing for Null and Bad), for the
  // types read by the row in bulk; nullptr for the others.
  ValueState (*append)(std::string_view raw, bool cp866, int decimals, std::string& out);
  // A statement's value (code page 1251; `quoted` when it was written as
  // text) checked and written into the field's `width` bytes at `dest`, in
  // the table's code page. False with the reason ("is not a number") in
  // `why`, `dest` then undefined. nullptr: statements cannot store the type.
  bool (*encode)(std::string_view text, bool quoted, bool cp866, int width, int decimals,
                 char* dest, std::string& why) = nullptr;
  // A WHERE value (blanks trimmed) made ready in `out`: nullptr, or the
  // reason it cannot be compared ("is not a number"). nullptr as the
  // function: the engine cannot compare the type.
  const char* (*prepare)(std::string_view value, bool quoted, bool cp866, Comparand& out) = nullptr;
  // Whether a field's stored bytes, read as `format` reads them (`decimals`
  // the field's declared scale), equal the prepared value; bytes the reader
  // refuses match nothing.
  bool (*matches)(std::string_view raw, int decimals, const Comparand& value) = nullptr;
  // The column type of CREATE TABLE that makes this field ("CHAR", nullptr
  // for none), and the check of its declared width and decimals: nullptr,
  // or the reason ("CHAR width must be 1 to 254").
  const char* createdAs = nullptr;
  const char* (*checkDeclared)(int width, int decimals) = nullptr;
};

// nullptr for a letter no dBASE dialect defines.
const FieldTypeRule* FindFieldType(char letter);
// The type a CREATE TABLE column of `sqlType` makes ("CHAR", "NUMERIC");
// nullptr for none.
const FieldTypeRule* FindCreatedType(std::string_view sqlType);
