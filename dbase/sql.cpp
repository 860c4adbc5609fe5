/*
 * Parses one statement text into a Statement using a single forward cursor, pos_. Run skips blanks
 * and picks the statement form by its first keyword. The matching method fills the Statement, and
 * Run then requires that only blanks remain. Each helper skips blanks before it reads and moves
 * pos_ past what it accepted. On the first mismatch a helper throws DbError through Fail, so no
 * partly filled result is ever returned. Names and values are views into the text, except quoted
 * texts holding doubled apostrophes, whose unescaped copies go to the Statement's storage.
 */
#include "dbase/sql.h"

#include <cstring>

#include "dbase/db_types.h"
#include "platform/bytes.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Word characters are ASCII letters, digits and underscore only, so any byte above 127 ends a
// word.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

class Parser {
 public:
  Parser(std::string_view text, Statement& st) : text_(text), st_(st) {}

  void Run() {
    Skip();
    // The keyword is only peeked at here; each form method consumes it again through Keyword.
    if (PeekKeyword("select")) {
      Select();
    } else if (PeekKeyword("insert")) {
      Insert();
    } else if (PeekKeyword("update")) {
      Update();
    } else if (PeekKeyword("create")) {
      Create();
    } else {
      Fail("SELECT, INSERT, UPDATE or CREATE TABLE");
    }
    Skip();
    // For example, "select * from a b" fails here: the unquoted name stops at the blank, Skip
    // passes the blank, and pos_ rests on "b".
    if (pos_ != text_.size()) Fail("the end of the statement");
  }

 private:
  void Select() {
    Keyword("select");
    Char('*');
    Keyword("from");
    st_.kind = SqlKind::Select;
    Skip();
    // An unquoted name runs up to the next blank, so a trailing character such as a semicolon
    // stays part of the name.
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      st_.table = QuotedName();
    } else {
      const size_t start = pos_;
      while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
      if (pos_ == start) Fail("a table file name");
      st_.table = {text_.substr(start, pos_ - start), start + 1};
    }
  }

  void Insert() {
    Keyword("insert");
    Keyword("into");
    st_.kind = SqlKind::Insert;
    st_.table = QuotedName();
    st_.columns.reserve(16);
    st_.values.reserve(16);
    Char('(');
    do st_.columns.push_back(Identifier("a column name"));
    while (Comma());
    Char(')');
    Keyword("values");
    Char('(');
    // valuesAt is the first byte after "(", so a later INSERT with the same head can be reread
    // from here by ResumeValues.
    st_.valuesAt = pos_;
    Values();
  }

 public:
  // The value list and the end of an INSERT, from st_.valuesAt on.
  void ResumeValues() {
    // Precondition: the text must match the parsed head up to valuesAt; this method does not
    // compare the two.
    pos_ = st_.valuesAt;
    Values();
    Skip();
    if (pos_ != text_.size()) Fail("the end of the statement");
  }

 private:
  void Values() {
    do st_.values.push_back(Value());
    while (Comma());
    Char(')');
  }

  void Update() {
    Keyword("update");
    st_.kind = SqlKind::Update;
    st_.table = QuotedName();
    Keyword("set");
    do st_.sets.push_back(Assignment());
    while (Comma());
    Skip();
    if (PeekKeyword("where")) {
      Keyword("where");
      // WHERE holds exactly one assignment, with no AND or OR.
      st_.where = Assignment();
    }
  }

  void Create() {
    Keyword("create");
    Keyword("table");
    st_.kind = SqlKind::Create;
    st_.table = QuotedName();
    Char('(');
    do st_.definitions.push_back(Definition());
    while (Comma());
    Char(')');
  }

  SqlColumnDef Definition() {
    SqlColumnDef def;
    def.name = Identifier("a column name");
    Skip();
    if (PeekKeyword("char")) {
      Keyword("char");
      Char('(');
      def.width = Integer("the width of the CHAR column");
      Char(')');
    } else if (PeekKeyword("numeric")) {
      Keyword("numeric");
      def.numeric = true;
      Char('(');
      def.width = Integer("the precision of the NUMERIC column");
      Char(',');
      def.decimals = Integer("the scale of the NUMERIC column");
      Char(')');
    } else {
      Fail("CHAR or NUMERIC");
    }
    return def;
  }

  SqlAssignment Assignment() {
    SqlAssignment a;
    a.column = Identifier("a column name");
    Char('=');
    a.value = Value();
    return a;
  }

  SqlValue Value() {
    Skip();
    SqlValue v;
    // The 1-based position points at the opening apostrophe or the sign, not at the first digit.
    v.position = pos_ + 1;
    if (pos_ < text_.size() && text_[pos_] == '\'') {
      v.text = Quoted();
      v.quoted = true;
      return v;
    }
    const size_t start = pos_;
    // For example, "-12.50" takes the sign, "12", the point and "50". ".5" fails because a digit
    // is required before the point, and "12abc" fails at 159.
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (!Digits()) Fail("a number or a quoted text");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!Digits()) Fail("digits after the decimal point");
    }
    if (pos_ < text_.size() && IsWordChar(text_[pos_])) Fail("a number or a quoted text");
    v.text = text_.substr(start, pos_ - start);
    return v;
  }

  bool Digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  int Integer(const char* what) {
    Skip();
    const size_t start = pos_;
    int value = 0;
    // The six-digit cap keeps the value within int, at most 999999. A seventh digit stops the loop
    // and then fails the word-character test below.
    while (pos_ < text_.size() && IsDigit(text_[pos_]) && pos_ - start < 6)
      value = value * 10 + (text_[pos_++] - '0');
    if (pos_ == start || (pos_ < text_.size() && IsWordChar(text_[pos_]))) {
      // pos_ is rewound so the error points at the start of the number.
      pos_ = start;
      Fail(what);
    }
    return value;
  }

  // A text between apostrophes in which '' stands for one apostrophe.
  std::string_view Quoted() {
    const size_t start = pos_ + 1;
    size_t i = start;
    bool doubled = false;
    for (;;) {
      const void* quote =
          i < text_.size() ? std::memchr(text_.data() + i, '\'', text_.size() - i) : nullptr;
      if (quote == nullptr) {
        pos_ = text_.size();
        Fail("a closing apostrophe");
      }
      i = static_cast<size_t>(static_cast<const char*>(quote) - text_.data());
      // For 'it''s', the scan finds the apostrophe after "it", sees a second one, and jumps past
      // both. It then stops at the apostrophe after "s". raw is "it''s" and the copy is "it's".
      if (i + 1 < text_.size() && text_[i + 1] == '\'') {
        doubled = true;
        i += 2;
        continue;
      }
      break;
    }
    pos_ = i + 1;
    std::string_view raw = text_.substr(start, i - start);
    // Without doubled apostrophes the result is a view into the text and nothing is allocated.
    if (!doubled) return raw;
    // emplace_front on a forward_list never moves earlier strings, so views taken from earlier
    // entries stay valid.
    std::string& out = st_.storage.emplace_front();
    out.reserve(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
      out += raw[k];
      // Skips the second apostrophe of each doubled pair.
      if (raw[k] == '\'') ++k;
    }
    return out;
  }

  SqlName QuotedName() {
    Skip();
    if (pos_ >= text_.size() || text_[pos_] != '\'') Fail("a table file name in apostrophes");
    SqlName name;
    name.position = pos_ + 1;
    name.text = Quoted();
    // An empty name '' is rejected, with the error placed at the opening apostrophe.
    if (name.text.empty()) {
      pos_ = name.position - 1;
      Fail("a table file name in apostrophes");
    }
    return name;
  }

  SqlName Identifier(const char* what) {
    Skip();
    if (pos_ >= text_.size() || !IsWordStart(text_[pos_])) Fail(what);
    const size_t start = pos_;
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
    return {text_.substr(start, pos_ - start), start + 1};
  }

  bool PeekKeyword(std::string_view word) const {
    // Only the text side is lowered, so word must be given in lowercase. The last check stops
    // "selected" from matching "select".
    if (text_.size() - pos_ < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (AsciiLower(text_[pos_ + i]) != word[i]) return false;
    return pos_ + word.size() == text_.size() || !IsWordChar(text_[pos_ + word.size()]);
  }

  void Keyword(std::string_view word) {
    Skip();
    if (!PeekKeyword(word)) {
      Fail(AsciiUpper(word).c_str());
    }
    pos_ += word.size();
  }

  void Char(char c) {
    Skip();
    if (pos_ >= text_.size() || text_[pos_] != c) Fail((std::string("\"") + c + "\"").c_str());
    ++pos_;
  }

  bool Comma() {
    Skip();
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      return true;
    }
    return false;
  }

  void Skip() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  [[noreturn]] void Fail(const char* expected) const {
    // Only the first 200 characters are shown, while the position still counts through the whole
    // text.
    std::string shown(text_.substr(0, 200));
    if (text_.size() > 200) shown += "...";
    throw DbError("Syntax error at position " + std::to_string(pos_ + 1) + " of statement \"" +
                  shown + "\": expected " + expected);
  }

  std::string_view text_;
  Statement& st_;
  size_t pos_ = 0;
};

}  // namespace

Statement ParseStatement(std::string_view text) {
  Statement st;
  Parser(text, st).Run();
  return st;
}

void ParseStatement(std::string_view text, Statement& st) {
  // Every field is reset, headNumber included, so nothing from the previous statement survives;
  // the cleared lists keep their capacity.
  st.kind = SqlKind::Select;
  st.table = {};
  st.columns.clear();
  st.values.clear();
  st.sets.clear();
  st.where.reset();
  st.definitions.clear();
  st.storage.clear();
  st.valuesAt = 0;
  st.headNumber = 0;
  Parser(text, st).Run();
}

void ParseInsertValues(std::string_view text, Statement& st) {
  // Only values and storage are cleared, so the table and column views still point into the text
  // the head was parsed from.
  st.values.clear();
  st.storage.clear();
  Parser(text, st).ResumeValues();
}
