#include "dbase/dbf_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dbase/decimal.h"

namespace {

// The bytes a NUMERIC(width,scale) column stores for a statement's number,
// worked out from FixedDecimal: right-aligned, a leading "0" dropped when
// only that makes it fit, refused when it still does not fit.
std::string Expected(const std::string& text, int width, int scale, bool& fits) {
  Decimal d;
  fits = ParseDecimal(text, {}, d);
  if (!fits) return "";
  std::string fixed = FixedDecimal(d, scale);
  const auto w = static_cast<size_t>(width);
  if (fixed.size() > w && fixed.compare(0, 2, "0.") == 0) fixed.erase(0, 1);
  if (fixed.size() > w && fixed.compare(0, 3, "-0.") == 0) fixed.erase(1, 1);
  fits = fixed.size() <= w;
  return fits ? std::string(w - fixed.size(), ' ') + fixed : "";
}

// Numbers as statements carry them (signs, leading and trailing zeros, a
// point with or without digits on either side, more decimals than the
// column keeps), stored in columns of several widths and scales.
TEST(EncodeValue, StoresEveryNumberAsItsFixedFormInTheColumn) {
  std::mt19937 random(20241213);
  const std::string alphabet = "000123456789";
  std::uniform_int_distribution<int> length(0, 7), pick(0, 11), form(0, 5);
  const int shapes[][2] = {{6, 0}, {11, 2}, {4, 2}, {3, 2}, {20, 5}};
  int stored = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = form(random) == 0 ? "-" : (form(random) == 0 ? "+" : "");
    for (int k = length(random); k > 0; --k) text += alphabet[static_cast<size_t>(pick(random))];
    if (form(random) < 3) {
      text += '.';
      for (int k = length(random); k > 0; --k) text += alphabet[static_cast<size_t>(pick(random))];
    }
    for (const auto& shape : shapes) {
      DbfField field;
      field.name = "SUMMA";
      field.type = 'N';
      field.width = shape[0];
      field.decimals = shape[1];
      field.rule = FindFieldType('N');
      bool fits = false;
      const std::string expected = Expected(text, shape[0], shape[1], fits);
      std::string bytes(static_cast<size_t>(shape[0]), '?');
      try {
        EncodeValue(field, text, false, false, "t.dbf", bytes.data());
        ASSERT_TRUE(fits) << "'" << text << "' stored as '" << bytes << "'";
        ASSERT_EQ(bytes, expected) << "'" << text << "' in " << shape[0] << "," << shape[1];
        ++stored;
      } catch (const DbError&) {
        ASSERT_FALSE(fits) << "'" << text << "' refused in " << shape[0] << "," << shape[1];
        ++refused;
      }
    }
  }
  EXPECT_GT(stored, 20000);
  EXPECT_GT(refused, 5000);
}

}  // namespace
