/*
 * Makes small one-place mistakes in a line of C++ by matching text, without parsing the language.
 * SlipsOfLine hands the line to LineSlips, which first marks the characters that are code and then
 * tries each kind of slip at each of those positions. The makers work out a range and its
 * replacement, and pass both to Add, which builds the new line and drops repeats. Since only one
 * line is seen at a time, makers give up where a bracket or operand runs on past it. CodeLines
 * covers what one line cannot show: which lines are touched by a block comment that spans several.
 */
#include "tools/slips/slips.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace cdonline {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The cast matters because isalnum is undefined for negative char values, which bytes above 127
// can be.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Which characters of the line are code: not in a string or character literal, not in a
// comment. The quotes themselves are not code either.
std::vector<bool> CodeMask(std::string_view line, bool* commentOpen = nullptr) {
  // Cleared on every call, then set only if a block comment is still open when the line ends;
  // CodeLines carries that answer to the next line.
  if (commentOpen != nullptr) *commentOpen = false;
  std::vector<bool> code(line.size(), true);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '/' && i + 1 < line.size() && (line[i + 1] == '/' || line[i + 1] == '*')) {
      bool block = line[i + 1] == '*';
      size_t end = block ? line.find("*/", i + 2) : kNone;
      size_t stop = end == kNone ? line.size() : end + 2;
      if (block && end == kNone && commentOpen != nullptr) *commentOpen = true;
      for (size_t j = i; j < stop; ++j) code[j] = false;
      i = stop - 1;
    } else if (c == '"' ||
               (c == '\'' &&
                !(i > 0 && std::isxdigit(static_cast<unsigned char>(line[i - 1])) != 0))) {
      // A backslash takes the next character with it, so an escaped quote does not end the
      // literal. That step can carry j past the end of the line, hence the min below; an unclosed
      // literal runs to the line's end. An apostrophe after a hex digit never gets here: it is
      // taken for a digit separator, as in 1'000.
      size_t j = i + 1;
      while (j < line.size() && line[j] != c) j += line[j] == '\\' ? 2U : 1U;
      size_t stop = std::min(j + 1, line.size());
      for (size_t k = i; k < stop; ++k) code[k] = false;
      i = stop - 1;
    }
  }
  return code;
}

class LineSlips {
 public:
  // Keeps a view, not a copy, so the text must outlive this object. code_ has one entry per
  // character of line_, and the same index serves both.
  explicit LineSlips(std::string_view line) : line_(line), code_(CodeMask(line)) {}

  // Moves the result out, so it is good for one call. Statement slips come first, and where two
  // makers produce the same text the earlier one's kind is kept.
  std::vector<Slip> All() {
    if (Skipped()) return {};
    StatementSlips();
    for (size_t i = 0; i < line_.size(); ++i) {
      // Negation, Constant and Set read the character at i without consulting the mask themselves,
      // so this check keeps them out of literals and comments.
      if (!code_[i]) continue;
      Comparison(i);
      Logical(i);
      Negation(i);
      Flag(i);
      Constant(i);
      Condition(i);
      Set(i);
    }
    return std::move(slips_);
  }

 private:
  // Passes over blank lines, preprocessor lines, lines holding a tab and lines that start with a
  // comment or literal. Raw strings are passed over too, because CodeMask treats backslashes and
  // quotes in them as in ordinary strings.
  bool Skipped() const {
    size_t first = line_.find_first_not_of(' ');
    return first == kNone || line_[first] == '#' || line_.find('\t') != kNone ||
           line_.find("R\"") != kNone || !code_[first];
  }

  bool CodeAt(size_t i, std::string_view text) const {
    if (i + text.size() > line_.size() || line_.substr(i, text.size()) != text) return false;
    for (size_t j = i; j < i + text.size(); ++j) {
      if (!code_[j]) return false;
    }
    return true;
  }

  // A binary operator with its blanks, or at the end of the line where the expression goes on
  // below.
  bool OperatorAt(size_t i, std::string_view op) const {
    // The second case drops the operator's last blank: " && " also matches " &&" as the last three
    // characters of the line.
    return CodeAt(i, op) ||
           (i + op.size() - 1 == line_.size() && CodeAt(i, op.substr(0, op.size() - 1)));
  }

  // Replaces the range [from, to) by `with`. Repeats do occur: in "a && b && c", dropping b as the
  // right operand of the first && and as the left operand of the second both give "a && c".
  void Add(const char* kind, size_t from, size_t to, std::string_view with) {
    std::string made(line_.substr(0, from));
    made += with;
    made += line_.substr(to);
    while (!made.empty() && made.back() == ' ') made.pop_back();
    if (made == line_) return;
    for (const Slip& slip : slips_) {
      if (slip.line == made) return;
    }
    slips_.push_back({kind, made});
  }

  // A whole statement left out: a call on a line of its own, or an early return, break or
  // continue under an if on one line.
  void StatementSlips() {
    size_t first = line_.find_first_not_of(' ');
    // The statement ends at its semicolon, before any comment.
    size_t end = line_.size();
    while (end > first && (!code_[end - 1] || line_[end - 1] == ' ')) --end;
    if (end == first || line_[end - 1] != ';') return;
    std::string_view rest = line_.substr(first, end - first);
    if (rest.starts_with("if (")) {
      // first + 3 is the bracket in "if (". The whole if is replaced, condition included; any
      // other body under a one-line if yields nothing here.
      std::optional<size_t> close = Matching(first + 3);
      if (!close) return;
      std::string_view body = line_.substr(*close + 1, end - *close - 1);
      if (body.starts_with(" return") || body == " break;" || body == " continue;") {
        Add("early-return", first, end, "{}");
      }
      return;
    }
    size_t name = 0;
    while (name < rest.size() && (IsWordChar(rest[name]) || rest[name] == ':' ||
                                  rest[name] == '.' || rest.substr(name, 2) == "->")) {
      name += rest.substr(name, 2) == "->" ? 2U : 1U;
    }
    // A declaration such as "int f(x);" stops here, since the name ends at a blank and not at a
    // bracket.
    if (name == 0 || name >= rest.size() || rest[name] != '(') return;
    std::string_view word = rest.substr(0, name);
    for (std::string_view keyword : {"return", "delete", "throw", "while", "for", "switch",
                                     "sizeof", "static_assert", "co_return", "co_await"}) {
      if (word == keyword) return;
    }
    // The first bracket must close right before the semicolon, so "a.b().c();" is not taken. The
    // "{}" put in its place is still a statement, so an if on the line above keeps a body.
    std::optional<size_t> close = Matching(first + name);
    if (!close || *close != end - 2) return;
    Add("call", first, end, "{}");
  }

  // The index of the bracket that closes the one at `open`, on this line.
  std::optional<size_t> Matching(size_t open) const {
    // Round and square brackets share one depth, and those in literals are skipped. No result
    // means that the bracket closes on a later line.
    int depth = 0;
    for (size_t i = open; i < line_.size(); ++i) {
      if (!code_[i]) continue;
      if (line_[i] == '(' || line_[i] == '[') ++depth;
      if (line_[i] == ')' || line_[i] == ']') {
        if (--depth == 0) return i;
      }
    }
    return std::nullopt;
  }

  void Comparison(size_t i) {
    // The blanks on both sides are part of the match, which keeps "<<", "->" and tightly written
    // template brackets out.
    static constexpr std::pair<std::string_view, std::string_view> kSwaps[] = {
        {" < ", " <= "}, {" <= ", " < "},  {" > ", " >= "},
        {" >= ", " > "}, {" == ", " != "}, {" != ", " == "}};
    for (auto [from, to] : kSwaps) {
      if (CodeAt(i, from)) Add("comparison", i, i + from.size(), to);
    }
  }

  // Where the operand left of the operator at `at` starts, scanning back at one bracket depth;
  // `stops` are the operators that end it.
  std::optional<size_t> OperandStart(size_t at, std::initializer_list<std::string_view> stops) {
    // Going backwards, a closing bracket raises the depth and an opening one lowers it. An opening
    // bracket met at depth 0 encloses the whole expression, so in "if (a == 1 && f(b))" the left
    // operand of && starts at a.
    int depth = 0;
    size_t i = at;
    while (i > 0) {
      char c = line_[i - 1];
      if (code_[i - 1]) {
        if (c == ')' || c == ']') ++depth;
        if (c == '(' || c == '[') {
          if (depth == 0) return i;
          --depth;
        }
        if (depth == 0) {
          if (c == ',' || c == ';' || c == '{' || c == '}' || c == '?') return i;
          // A single colon ends the operand, as in a conditional expression; the two of "::" do
          // not, so both neighbours are checked.
          if (c == ':' && !(i >= 2 && line_[i - 2] == ':') &&
              !(i < line_.size() && line_[i] == ':')) {
            return i;
          }
          if (i >= 3 && CodeAt(i - 3, " = ")) return i;
          if (i >= 7 && line_.substr(i - 7, 7) == "return ") return i;
          for (std::string_view stop : stops) {
            if (i >= stop.size() && CodeAt(i - stop.size(), stop)) return i;
          }
        }
      }
      --i;
    }
    // Reaching the start of the line counts as the start of the operand, unless a bracket closed
    // here was opened on an earlier line.
    size_t first = line_.find_first_not_of(' ');
    return depth == 0 ? std::optional<size_t>(first) : std::nullopt;
  }

  // Where the operand right of an operator ending at `at` ends.
  std::optional<size_t> OperandEnd(size_t at, std::initializer_list<std::string_view> stops) {
    // Mirrors OperandStart, except that reaching the end of the line gives no result.
    int depth = 0;
    for (size_t i = at; i < line_.size(); ++i) {
      if (!code_[i]) continue;
      char c = line_[i];
      if (c == '(' || c == '[') ++depth;
      if (c == ')' || c == ']') {
        if (depth == 0) return i;
        --depth;
      }
      if (depth != 0) continue;
      if (c == ',' || c == ';' || c == '{' || c == '}' || c == '?') return i;
      if (c == ':' && line_.substr(i, 2) != "::" && !(i > 0 && line_[i - 1] == ':')) return i;
      for (std::string_view stop : stops) {
        if (OperatorAt(i, stop)) return i;
      }
    }
    return std::nullopt;  // it goes on past the line
  }

  void DropOperands(const char* kind, size_t i, std::string_view op,
                    std::initializer_list<std::string_view> stops) {
    std::optional<size_t> start = OperandStart(i, stops);
    std::optional<size_t> end = OperandEnd(i + op.size(), stops);
    // Each removal takes the operator along with one operand. The comparisons with i leave out an
    // empty operand, such as that of an && that begins its line. The min is for an operator at the
    // line's end, where the last blank is absent.
    if (start && *start < i) Add(kind, *start, std::min(i + op.size(), line_.size()), "");
    if (end && *end > i + op.size()) Add(kind, i, *end, "");
  }

  void Logical(size_t i) {
    if (OperatorAt(i, " && ")) {
      // && binds tighter than ||, so its operands end at either operator, while those of || end
      // only at another ||. In "(a && b || c)" the && gives "(b || c)" and "(a || c)", and the ||
      // gives "(c)" and "(a && b)".
      DropOperands("operand", i, " && ", {" && ", " || "});
      Add("and-or", i, std::min(i + 4, line_.size()),
          " ||" + std::string(i + 4 > line_.size() ? "" : " "));
    } else if (OperatorAt(i, " || ")) {
      DropOperands("operand", i, " || ", {" || "});
      Add("and-or", i, std::min(i + 4, line_.size()),
          " &&" + std::string(i + 4 > line_.size() ? "" : " "));
    }
  }

  void Negation(size_t i) {
    // Leaves "!=" to Comparison.
    if (line_[i] != '!' || i + 1 >= line_.size() || line_[i + 1] == '=') return;
    char before = i > 0 ? line_[i - 1] : ' ';
    if (before == '(' || before == ' ' || before == '!') Add("not", i, i + 1, "");
  }

  // An operand of "A | B" that is a name: a flag.
  void Flag(size_t i) {
    if (!CodeAt(i, " | ")) return;
    auto isName = [this](size_t from, size_t to) {
      if (from >= to) return false;
      for (size_t j = from; j < to; ++j) {
        if (!IsWordChar(line_[j]) && line_[j] != ':') return false;
      }
      return true;
    };
    size_t start = i;
    while (start > 0 && (IsWordChar(line_[start - 1]) || line_[start - 1] == ':')) --start;
    size_t end = i + 3;
    while (end < line_.size() && (IsWordChar(line_[end]) || line_[end] == ':')) ++end;
    // A neighbouring member access, call, index or minus sign means that the name is only part of
    // a larger operand; then neither side is dropped.
    bool member = (start == 0 || std::string_view(".>").find(line_[start - 1]) == kNone) &&
                  (end == line_.size() || std::string_view("(.[-").find(line_[end]) == kNone);
    if (!member) return;
    if (isName(start, i)) Add("flag", start, i + 3, "");
    if (isName(i + 3, end)) Add("flag", i, end, "");
  }

  void Constant(size_t i) {
    // Keeps out digits inside a name such as x1, after a decimal point or after a digit separator.
    if (i > 0 && (IsWordChar(line_[i - 1]) || line_[i - 1] == '.' || line_[i - 1] == '\'')) {
      return;
    }
    for (auto [word, other] :
         {std::pair<std::string_view, std::string_view>{"true", "false"}, {"false", "true"}}) {
      if (CodeAt(i, word) &&
          (i + word.size() == line_.size() || !IsWordChar(line_[i + word.size()]))) {
        Add("constant", i, i + word.size(), other);
      }
    }
    if (!std::isdigit(static_cast<unsigned char>(line_[i]))) return;
    int base = 10;
    size_t digits = i;
    if (line_.substr(i, 2) == "0x" || line_.substr(i, 2) == "0X") {
      base = 16;
      digits = i + 2;
    } else if (line_[i] == '0' && i + 1 < line_.size() &&
               std::isdigit(static_cast<unsigned char>(line_[i + 1]))) {
      base = 8;
      digits = i + 1;
    }
    size_t end = digits;
    std::uint64_t value = 0;
    while (end < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[end])) != 0) {
      int digit = std::isdigit(static_cast<unsigned char>(line_[end]))
                      ? line_[end] - '0'
                      : std::tolower(static_cast<unsigned char>(line_[end])) - 'a' + 10;
      // Stops at a digit the base lacks, which also rules out 0b101 and 1e5. The bound is worked
      // out for base 16, the largest, so the next line cannot overflow in any base.
      if (digit >= base || value > (UINT64_MAX - 15) / 16) return;
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
      ++end;
    }
    if (end == digits && base != 8) return;
    if (end < line_.size() &&
        (line_[end] == '.' || line_[end] == '\'' || line_[end] == 'e' || line_[end] == 'E')) {
      return;  // a floating-point number or one with separators
    }
    // Only the standard integer suffixes are accepted; a literal such as 10ms is left alone.
    while (end < line_.size() && IsWordChar(line_[end])) {
      if (std::string_view("uUlLzZ").find(line_[end]) == kNone) return;
      ++end;
    }
    // Finds where the digits end, so the replacement leaves the suffix in place: 10u becomes 11u
    // and 9u.
    size_t suffix = digits;
    while (suffix < end && std::isxdigit(static_cast<unsigned char>(line_[suffix])) != 0 &&
           (base == 16 || std::isdigit(static_cast<unsigned char>(line_[suffix])))) {
      ++suffix;
    }
    // Writes the new value in the literal's own style: prefix kept, and hex padded to the old
    // width, in upper case if any digit was. So 0x0F gives 0x10 and 0x0E, and octal 017 gives 020
    // and 016.
    auto written = [&](std::uint64_t v) {
      std::string text;
      do {
        text.insert(text.begin(), "0123456789abcdef"[v % static_cast<std::uint64_t>(base)]);
        v /= static_cast<std::uint64_t>(base);
      } while (v != 0);
      if (base == 16) {
        bool upper = false;
        for (size_t j = digits; j < suffix; ++j) {
          upper = upper || std::isupper(static_cast<unsigned char>(line_[j]));
        }
        if (upper) {
          for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        size_t width = suffix - digits;
        if (text.size() < width) text.insert(0, width - text.size(), '0');
      }
      return std::string(line_.substr(i, digits - i)) + text;
    };
    Add("constant", i, suffix, written(value + 1));
    // Zero gets no lower neighbour, as the unsigned value would wrap.
    if (value > 0) Add("constant", i, suffix, written(value - 1));
  }

  // An if's or while's condition negated, and an if's dropped (always taken).
  void Condition(size_t i) {
    for (std::string_view word : {"if (", "while ("}) {
      if (!CodeAt(i, word) || (i > 0 && IsWordChar(line_[i - 1]))) continue;
      size_t open = i + word.size() - 1;
      std::optional<size_t> close = Matching(open);
      // The condition goes on to the next line, so there is no whole text to wrap.
      if (!close) return;
      std::string condition(line_.substr(open + 1, *close - open - 1));
      // The added brackets make the ! apply to the entire condition: "if (a || b)" becomes "if
      // (!(a || b))".
      Add("negated", open + 1, *close, "!(" + condition + ")");
      if (word == "if (") Add("dropped", open + 1, *close, "true");
    }
  }

  // A member of a set written in braces on the line, "{A, B, C}", where every member is a name
  // or a number: each left out in turn.
  void Set(size_t i) {
    if (line_[i] != '{') return;
    size_t close = line_.find('}', i);
    if (close == kNone) return;
    std::vector<std::pair<size_t, size_t>> members;  // [from, to) of each
    size_t from = i + 1;
    for (size_t j = i + 1; j <= close; ++j) {
      if (line_[j] != ',' && line_[j] != '}') {
        // Any other character, such as the semicolon of a one-line body or a nested brace, shows
        // that this is not a plain list.
        if (!IsWordChar(line_[j]) && line_[j] != ':' && line_[j] != ' ') return;
        continue;
      }
      size_t a = line_.find_first_not_of(' ', from);
      size_t b = line_.find_last_not_of(' ', j - 1);
      // An empty member, as after a trailing comma, rules out the whole set.
      if (a == kNone || a >= j || b < a) return;
      members.emplace_back(a, b + 1);
      from = j + 1;
    }
    if (members.size() < 2) return;
    // "{A, B, C}" gives "{B, C}", "{A, C}" and "{A, B}".
    for (size_t m = 0; m < members.size(); ++m) {
      // The member and the comma and blank after it (before it, for the last).
      size_t a = m + 1 < members.size() ? members[m].first : members[m - 1].second;
      size_t b = m + 1 < members.size() ? members[m + 1].first : members[m].second;
      Add("member", a, b, "");
    }
  }

  std::string_view line_;
  std::vector<bool> code_;
  std::vector<Slip> slips_;
};

}  // namespace

std::vector<Slip> SlipsOfLine(std::string_view line) { return LineSlips(line).All(); }

// Returns one entry per line, in order. Blank lines and lines that are only a // comment count as
// code here; LineSlips skips them later.
std::vector<bool> CodeLines(const std::vector<std::string>& lines) {
  std::vector<bool> code;
  bool inComment = false;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    bool startsInComment = inComment;
    if (inComment) {
      size_t end = rest.find("*/");
      if (end == kNone) {
        code.push_back(false);
        continue;
      }
      // What follows the comment's end is still scanned, because another block comment may open
      // there and reach into the next line.
      rest.remove_prefix(end + 2);
    }
    CodeMask(rest, &inComment);
    // A line where a block comment ends or begins is left alone.
    code.push_back(!startsInComment && !inComment);
  }
  return code;
}

}  // namespace cdonline
