// make_slips FILE [LINE...]: every slip of the named lines of a C++ source file (of all its
// lines without LINE), one a line as LINE<TAB>KIND<TAB>THE LINE WITH THE SLIP.
// make_slips --sample N --seed S: N of the lines of standard input, drawn by the seed (the same
// on every machine: std::mt19937's numbers are fixed by the standard), in their order.
// tools/mutate makes the slips one at a time.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/slips/slips.h"

namespace {

int Sample(size_t count, unsigned long seed) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(std::cin, line);) lines.push_back(line);
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
  std::vector<bool> chosen(lines.size(), false);
  for (size_t i = 0; i < count && i < order.size(); ++i) chosen[order[i]] = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (chosen[i]) std::cout << lines[i] << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--sample" &&
      std::string_view(argv[3]) == "--seed") {
    return Sample(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[4], nullptr, 10));
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::cerr << "Usage: make_slips FILE [LINE...] | make_slips --sample N --seed S\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_slips: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<bool> code = cdonline::CodeLines(lines);
  std::vector<size_t> chosen;
  for (int i = 2; i < argc; ++i) chosen.push_back(std::strtoul(argv[i], nullptr, 10));
  if (argc == 2) {
    for (size_t n = 1; n <= lines.size(); ++n) chosen.push_back(n);
  }
  for (size_t n : chosen) {
    if (n < 1 || n > lines.size() || !code[n - 1]) continue;
    for (const cdonline::Slip& slip : cdonline::SlipsOfLine(lines[n - 1])) {
      std::cout << n << '\t' << slip.kind << '\t' << slip.line << '\n';
    }
  }
  return std::cout.flush() ? 0 : 1;
}
