// The slips tools/mutate makes: each sample line to every slip of it, in order, from a table;
// and which lines of a file are code.
#include "tools/slips/slips.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace cdonline {

void PrintTo(const Slip& slip, std::ostream* out) {
  *out << slip.kind << ": \"" << slip.line << "\"";
}

namespace {

struct SlipCase {
  const char* name;
  std::string line;
  std::vector<Slip> slips;
};

void PrintTo(const SlipCase& c, std::ostream* out) { *out << c.name; }

class SlipsOfLine : public ::testing::TestWithParam<SlipCase> {};

TEST_P(SlipsOfLine, AreEveryKindOfSlipInTheLine) {
  const SlipCase& c = GetParam();
  EXPECT_EQ(cdonline::SlipsOfLine(c.line), c.slips);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SlipsOfLine,
    ::testing::Values(SlipCase{"ComparisonsAndTheirBounds",
                               "  return a < b || c >= d;",
                               {{"comparison", "  return a <= b || c >= d;"},
                                {"operand", "  return c >= d;"},
                                {"operand", "  return a < b;"},
                                {"and-or", "  return a < b && c >= d;"},
                                {"comparison", "  return a < b || c > d;"}}},
                      SlipCase{"EqualityAndItsOpposite",
                               "  bool same = x == y, other = x != y;",
                               {{"comparison", "  bool same = x != y, other = x != y;"},
                                {"comparison", "  bool same = x == y, other = x == y;"}}},
                      SlipCase{"TemplatesShiftsAndArrowsAreNoComparisons",
                               "  std::vector<int> v = p->w << 2 >> k;",
                               {{"constant", "  std::vector<int> v = p->w << 3 >> k;"},
                                {"constant", "  std::vector<int> v = p->w << 1 >> k;"}}},
                      SlipCase{"ConditionNegatedDroppedAndItsOperands",
                               "  if (!done && count > 0) {",
                               {{"negated", "  if (!(!done && count > 0)) {"},
                                {"dropped", "  if (true) {"},
                                {"not", "  if (done && count > 0) {"},
                                {"operand", "  if (count > 0) {"},
                                {"operand", "  if (!done) {"},
                                {"and-or", "  if (!done || count > 0) {"},
                                {"comparison", "  if (!done && count >= 0) {"},
                                {"constant", "  if (!done && count > 1) {"}}},
                      // "a || b && c": the right operand of || is all of "b && c".
                      SlipCase{"OperandsByPrecedence",
                               "  while (a || b && c) {",
                               {{"negated", "  while (!(a || b && c)) {"},
                                {"operand", "  while (b && c) {"},
                                {"operand", "  while (a) {"},
                                {"and-or", "  while (a && b && c) {"},
                                {"operand", "  while (a || c) {"},
                                {"operand", "  while (a || b) {"},
                                {"and-or", "  while (a || b || c) {"}}},
                      // An operator at the line's end: the expression goes on below.
                      SlipCase{"OperatorAtTheLineEnd",
                               "  return first &&",
                               {{"operand", "  return"}, {"and-or", "  return first ||"}}},
                      SlipCase{"EarlyReturnLeftOut",
                               "    if (fd < 0) return false;",
                               {{"early-return", "    {}"},
                                {"negated", "    if (!(fd < 0)) return false;"},
                                {"dropped", "    if (true) return false;"},
                                {"comparison", "    if (fd <= 0) return false;"},
                                {"constant", "    if (fd < 1) return false;"},
                                {"constant", "    if (fd < 0) return true;"}}},
                      SlipCase{"BreakAndContinueLeftOut",
                               "    if (IsBlank(line)) continue;",
                               {{"early-return", "    {}"},
                                {"negated", "    if (!(IsBlank(line))) continue;"},
                                {"dropped", "    if (true) continue;"}}},
                      SlipCase{"CallLeftOut",
                               "  file.Flush(0);",
                               {{"call", "  {}"}, {"constant", "  file.Flush(1);"}}},
                      SlipCase{"NoCallInADeclarationOrAReturn", "  std::string text(size);", {}},
                      SlipCase{"FlagsLeftOut",
                               "  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);",
                               {{"flag", "  int fd = open(path, O_CLOEXEC | O_NOCTTY);"},
                                {"flag", "  int fd = open(path, O_RDONLY | O_NOCTTY);"},
                                {"flag", "  int fd = open(path, O_RDONLY | O_CLOEXEC);"}}},
                      SlipCase{"SetMembersLeftOut",
                               "  for (int s : {SIGINT, SIGTERM, SIGHUP}) Hold(s);",
                               {{"member", "  for (int s : {SIGTERM, SIGHUP}) Hold(s);"},
                                {"member", "  for (int s : {SIGINT, SIGHUP}) Hold(s);"},
                                {"member", "  for (int s : {SIGINT, SIGTERM}) Hold(s);"}}},
                      SlipCase{
                          "ConstantsInTheirBase",
                          "  f(0x1F, 0x0a, 07777, 10u, 64UL, 0, 1.5, 1'000, kA1);",
                          {{"call", "  {}"},
                           {"constant", "  f(0x20, 0x0a, 07777, 10u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1E, 0x0a, 07777, 10u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0b, 07777, 10u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x09, 07777, 10u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 010000, 10u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 07776, 10u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 07777, 11u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 07777, 9u, 64UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 07777, 10u, 65UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 07777, 10u, 63UL, 0, 1.5, 1'000, kA1);"},
                           {"constant", "  f(0x1F, 0x0a, 07777, 10u, 64UL, 1, 1.5, 1'000, kA1);"}}},
                      SlipCase{"TrueAndFalse",
                               "  bool kept = true, untrue = false;",
                               {{"constant", "  bool kept = false, untrue = false;"},
                                {"constant", "  bool kept = true, untrue = true;"}}},
                      SlipCase{"LiteralsAndCommentsUntouched",
                               "  Say(\"a < b && 1\", '1');  // if (x) return 1 < 2;",
                               {{"call", "  {}  // if (x) return 1 < 2;"}}},
                      SlipCase{"CodeAfterAnEmptyBlockComment",
                               "  bool same = /**/ x == y; /* x == y */",
                               {{"comparison", "  bool same = /**/ x != y; /* x == y */"}}},
                      SlipCase{"PreprocessorLine", "#define kLimit 64", {}},
                      SlipCase{"CommentLine", "  // x == 1", {}}, SlipCase{"BlankLine", "", {}}),
    testing::CaseName());

TEST(CodeLines, AreTheLinesOutsideBlockComments) {
  std::vector<std::string> lines = {"int a = 1;",      "/* a comment",   "   x == 1 */",
                                    "int b = 2;",      "int c; /* open", "*/ int d = 3;",
                                    "int e = 4; /* */"};
  EXPECT_EQ(CodeLines(lines), (std::vector<bool>{true, false, false, true, false, false, true}));
}

}  // namespace
}  // namespace cdonline
