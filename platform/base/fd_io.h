// Small helpers for writing to and reading from file descriptors.
#pragma once

#include <sys/types.h>
#include <string_view>

namespace cdonline {

// Writes all of `data`, retrying after interruptions and partial writes. False on an error.
bool WriteAll(int fd, std::string_view data);

// read(2), retried after an interruption.
ssize_t ReadRetrying(int fd, void* buffer, size_t size);

}  // namespace cdonline
