#include "platform/base/shared_work.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/signals.h"

namespace cdonline {

void ShareWork(size_t items, size_t workers,
               const std::function<void(size_t worker, size_t item)>& work) {
  std::atomic<size_t> next{0};
  auto takeItems = [&](size_t worker) {
    for (size_t item = next++; item < items; item = next++) work(worker, item);
  };
  workers = std::clamp<size_t>(workers, 1, std::max<size_t>(items, 1));
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  {
    // A thread starts with the mask of the one that starts it.
    SignalsHeld held;
    for (size_t worker = 1; worker < workers; ++worker) {
      try {
        threads.emplace_back(takeItems, worker);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started and this one do it all
      }
    }
  }
  takeItems(0);
  for (std::thread& thread : threads) thread.join();
}

size_t ProcessorsOfThisProcess() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return static_cast<size_t>(std::max(CPU_COUNT(&allowed), 1));
}

}  // namespace cdonline
