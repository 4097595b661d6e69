// Small slips a programmer makes, each in one line of C++ source: the lines tools/mutate tries
// the tests on. Each slip is the whole line made again with one change, and its kind.
//
// The kinds: a comparison and its bound ("<" and "<=" swapped, "==" and "!="), a condition
// negated, dropped (taken as always true) or one of its "&&" / "||" operands left out, "&&" and
// "||" swapped, a "!" left out, a constant off by one (or true and false swapped), a flag of an
// "A | B" or a member of a "{A, B}" set left out, a call left out, an early return (or break or
// continue) left out. Text in string and character literals and in comments is never changed.
// The lines are those clang-format writes: binary operators have a blank on each side.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cdonline {

struct Slip {
  std::string kind;  // "comparison", "negated", ...
  std::string line;  // the whole line with the slip made
  bool operator==(const Slip&) const = default;
};

// Every slip of one line, in the order of their place in it; none for a preprocessor line,
// a line holding a raw string or a tab.
std::vector<Slip> SlipsOfLine(std::string_view line);

// For each line of a file, whether it holds code outside a block comment (so that slips may
// be made in it).
std::vector<bool> CodeLines(const std::vector<std::string>& lines);

}  // namespace cdonline
