#include "platform/base/shell_word.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/base/message_text.h"

namespace cdonline {
namespace {

// What `shell` (/bin/sh, /bin/bash) makes of `word` as the one argument of printf. The command
// reaches it through the environment, which takes any bytes as they are.
std::string AsTheShellReadsIt(const std::string& word, const char* shell = "/bin/sh") {
  setenv("SHELL_WORD_COMMAND", ("printf '%s' " + word).c_str(), 1);
  FILE* output = popen((std::string(shell) + " -c \"$SHELL_WORD_COMMAND\"").c_str(), "r");
  if (output == nullptr) return "(no shell)";
  std::string read;
  char buffer[256];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
    read.append(buffer, got);
  pclose(output);
  unsetenv("SHELL_WORD_COMMAND");
  return read;
}

// Each text comes back from a real shell as one word, exactly; plain ones are left as typed.
TEST(ShellWord, ReachesTheShellAsOneWordUnchanged) {
  for (const char* text : {"C:", "C:\\BBS", "/srv/my bbs", "it's", "$(touch ran)", "`id`", "a*",
                           "~bbs", "x;y", "", "/srv/caf\u00e9"}) {
    EXPECT_EQ(AsTheShellReadsIt(ShellWord(text)), text) << ShellWord(text);
    EXPECT_FALSE(NeedsBash(text)) << text;
  }
  EXPECT_EQ(ShellWord("C:"), "C:");
  EXPECT_EQ(ShellWord("/srv/bbs/MWORK"), "/srv/bbs/MWORK");
  EXPECT_EQ(ShellWord("C:\\BBS"), "'C:\\BBS'");
}

// A text with bytes that a message escapes: bash reads the same bytes back, and the word is
// the same after the message's escaping, so what the operator copies from the line is it.
TEST(ShellWord, NeedsBashForBytesAMessageEscapes) {
  using namespace std::string_literals;
  for (const std::string& text : {"/srv/bbs\x1b[31m"s, "a\nb"s, "/srv/caf\xe9"s,
                                  "\xe2\x80\xae"
                                  "bbs"s,
                                  "it's\x01"s, "C:\\BBS\x7f"s,
                                  "\x1b"
                                  "41"s,
                                  "$(id)\t`id`"s, "\xc2\x9b"s}) {
    std::string word = ShellWord(text);
    EXPECT_TRUE(NeedsBash(text)) << word;
    EXPECT_EQ(AsTheShellReadsIt(word, "/bin/bash"), text) << word;
    EXPECT_EQ(MessageText(word), word);
  }
  EXPECT_EQ(ShellWord("/srv/bbs\x1b"), "$'/srv/bbs\\x1b'");
  EXPECT_EQ(ShellWord("it's\\\x01"), "$'it\\'s\\\\\\x01'");
}

TEST(ShellCommand, SaysWhereItIsForBash) {
  EXPECT_EQ(ShellCommand({"chmod", "o-w", "/srv/my bbs"}), "chmod o-w '/srv/my bbs'");
  EXPECT_EQ(ShellCommand({"chmod", "o-w", "/srv/bbs\x1b"}),
            "chmod o-w $'/srv/bbs\\x1b' (a command for bash)");
}

}  // namespace
}  // namespace cdonline
