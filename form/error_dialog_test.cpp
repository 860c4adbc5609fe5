/*
 * Tests the dot rule byte by byte. Through a recording OperatorDialogs, it also checks what
 * RunHandler shows for a std::exception, for any other thrown value and for an Error carrying
 * control bytes.
 */
#include "form/error_dialog.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/error.h"

namespace {

TEST(ErrorDialog, AddsADotWhenTheLastByteSortsAfterIt) {
  struct Case {
    std::string message;
    std::string shown;
  };
  // "x-" gets no dot because '-' is 0x2D, just below '.' at 0x2E. The '/' is 0x2F and gets one.
  const Case cases[] = {
      {"abc", "abc."},
      {"abc.", "abc."},
      {"abc!", "abc!"},  // '!' sorts before '.'
      {"", ""},
      {"Cannot create c:\\tmp directory.", "Cannot create c:\\tmp directory."},
      {"\xce\xf8\xe8\xe1\xea\xe0", "\xce\xf8\xe8\xe1\xea\xe0."},  // a Cyrillic last letter
      {"x 1", "x 1."},
      {"x-", "x-"},
      {"x/", "x/."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorDialogText(c.message), c.shown) << c.message;
}

// Keeps every message box in call order and answers Ok, so a test can check each box's text,
// caption, buttons and icon.
class RecordingDialogs : public OperatorDialogs {
 public:
  DialogAnswer MessageBox(const std::string& text, const std::string& caption,
                          DialogButtons buttons, DialogIcon icon) override {
    shown.push_back({text, caption, buttons, icon});
    return DialogAnswer::Ok;
  }
  struct Shown {
    std::string text, caption;
    DialogButtons buttons;
    DialogIcon icon;
  };
  std::vector<Shown> shown;
};

TEST(ErrorDialog, RunHandlerShowsWhatLeavesTheHandlerAndStopsIt) {
  RecordingDialogs dialogs;
  bool after = false;
  RunHandler(dialogs, [&] {
    throw std::runtime_error("Cannot open directory x: No such file or directory");
    after = true;
  });
  // A thrown int has no message, so it gets the fixed "Unknown error" text and then the dot.
  RunHandler(dialogs, [] { throw 42; });
  RunHandler(dialogs, [] {});
  // Two of the three handlers raise; the handler that returns normally shows nothing, hence two
  // boxes.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  // The throw leaves the lambda before `after` is set.
  EXPECT_FALSE(after);
  EXPECT_EQ(dialogs.shown[0].text, "Cannot open directory x: No such file or directory.");
  EXPECT_EQ(dialogs.shown[0].caption, "kvoter");
  EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons::Ok);
  EXPECT_EQ(dialogs.shown[0].icon, DialogIcon::Error);
  EXPECT_EQ(dialogs.shown[1].text, "Unknown error.");
}

// A raised error holding control bytes (a stored value quoted in it) shows
// them as \xNN: a zero byte no longer ends the message where it stands.
TEST(ErrorDialog, ControlBytesOfARaisedErrorAreShownVisibly) {
  using std::string_literals::operator""s;
  RecordingDialogs dialogs;
  RunHandler(dialogs, [] {
    // The s suffix makes a std::string, so the zero byte stays in the message instead of ending
    // the literal there.
    throw Error(
        "Table t.dbf, record 2, column SUMMA: '   \0"
        "9783.48' is not a number"s);
  });
  RunHandler(dialogs, [] { throw Error("value 'AB\r\nCD\t\x1F\x7F|\xC0'"); });
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text,
            "Table t.dbf, record 2, column SUMMA: '   \\x009783.48' is not a number.");
  // No dot is added because the text ends in a quote, which sorts before '.'. The byte C0 is not a
  // control byte and is kept as it is.
  EXPECT_EQ(dialogs.shown[1].text, "value 'AB\\x0D\\x0ACD\\x09\\x1F\\x7F|\xC0'");
}

}  // namespace
