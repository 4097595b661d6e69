#include "platform/base/shell_word.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cdonline {
namespace {

// What /bin/sh makes of `word` as the one argument of printf.
std::string AsTheShellReadsIt(const std::string& word) {
  std::string command = "printf '%s' " + word;
  FILE* shell = popen(command.c_str(), "r");
  if (shell == nullptr) return "(no shell)";
  std::string read;
  char buffer[256];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
    read.append(buffer, got);
  pclose(shell);
  return read;
}

// Each text comes back from a real shell as one word, exactly; plain ones are left as typed.
TEST(ShellWord, ReachesTheShellAsOneWordUnchanged) {
  for (const char* text :
       {"C:", "C:\\BBS", "/srv/my bbs", "it's", "$(touch ran)", "`id`", "a*", "~bbs", "x;y", ""}) {
    EXPECT_EQ(AsTheShellReadsIt(ShellWord(text)), text) << ShellWord(text);
  }
  EXPECT_EQ(ShellWord("C:"), "C:");
  EXPECT_EQ(ShellWord("/srv/bbs/MWORK"), "/srv/bbs/MWORK");
  EXPECT_EQ(ShellWord("C:\\BBS"), "'C:\\BBS'");
}

}  // namespace
}  // namespace cdonline
