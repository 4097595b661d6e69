// Text as an operator types it into a shell.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace cdonline {

// `text` as one word of a shell command line: as it stands where no character of it means
// anything to a shell; else in single quotes (a quote in it as '\''), which every POSIX shell
// reads back as the same bytes. Where `text` holds a byte that a message shows as \xNN (a
// control character, a bidirectional control, a byte that is not UTF-8), no quoting that
// shows it as itself would survive the message: the word is then in bash's $'...', each such
// byte as \xHH, a backslash as \\ and a quote as \', so that bash reads back the same bytes.
std::string ShellWord(std::string_view text);

// Whether ShellWord(text) is in $'...', which only bash (and shells like it) reads.
bool NeedsBash(std::string_view text);

// The words as one command line, each as ShellWord gives it, with " (a command for bash)"
// after it where any word needs bash: what the operator is told to type.
std::string ShellCommand(std::initializer_list<std::string_view> words);

}  // namespace cdonline
