// The options of cdonline and cdoffline: whole words of the command text, taken in front of the
// drive prefix and in the text after a valid disc number, which the command line ignores.
#pragma once

#include <string>
#include <string_view>

namespace cdonline {

// What the options asked for; all off for a plain run.
struct RunOptions {
  bool dryRun = false;  // --dry-run, -n: what a run would change, nothing changed
  bool yes = false;     // --yes, -y: the question of the normal case answered Y
};

struct CommandOptions {
  RunOptions run;
  bool help = false;     // --help, -h
  bool version = false;  // --version
  // The command text for ParseCommandLine: the options in front, and the -- that ended them,
  // taken away. The words after the number stay; the command line ignores them.
  std::string commandText;
  // The first word after the number that looks like an option and is none ("--frobnicate",
  // "-x", "-ny"); empty when there is none.
  std::string refused;
};

// Takes the options of `joined`, the arguments joined with one blank each. Words are separated
// by blanks alone. In front, a known option is taken and "--" ends them; any other word starts
// the drive prefix. After a number that reads as 1..9999 (as ParseCommandLine reads it), every
// known option word is taken, "--" ends them (what follows is ignored), a word that begins
// with "--", or with "-" and an ASCII letter, and is none of them is refused, and every other
// word, or one that holds a tab, is ignored. Nothing after an invalid number is looked at.
CommandOptions TakeOptions(std::string_view joined);

}  // namespace cdonline
