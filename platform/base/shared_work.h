// Work shared out among threads of the process, for a job of many like items that one
// processor would do one after another, each no faster than it can copy memory (reading back
// a file the system holds in memory, say).
#pragma once

#include <cstddef>
#include <functional>

namespace cdonline {

// Calls work(worker, item) once for every item from 0 to items - 1, on up to `workers`
// threads at once, worker 0 being the calling thread and each worker number in use by one
// thread at a time; the items are handed out in rising order as threads come free. Returns
// once every call has returned. The threads it starts hold every signal but the faults of
// their own code (SIGSEGV, SIGBUS, ...), so that a signal reaches the calling thread as it
// would without them; where the system starts fewer threads (a limit on processes), the
// calling thread does the rest. Where a call throws, no more items are handed out, and once
// every thread has stopped the first exception is thrown on to the caller.
void ShareWork(size_t items, size_t workers,
               const std::function<void(size_t worker, size_t item)>& work);

// How many processors this process may run on at once (at least 1).
size_t ProcessorsOfThisProcess();

}  // namespace cdonline
