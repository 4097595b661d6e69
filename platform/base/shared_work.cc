#include "platform/base/shared_work.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/signals.h"

namespace cdonline {
namespace {

// A fault in a thread that holds its signal kills the process without its handler, which puts
// the terminal back: a started thread takes the faults its own code can cause.
void TakeOwnFaults() {
  sigset_t faults;
  sigemptyset(&faults);
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigaddset(&faults, signalNumber);
  }
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

}  // namespace

void ShareWork(size_t items, size_t workers,
               const std::function<void(size_t worker, size_t item)>& work) {
  std::atomic<size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  auto takeItems = [&](size_t worker) {
    for (size_t item = next++; item < items; item = next++) {
      try {
        work(worker, item);
      } catch (...) {
        std::lock_guard<std::mutex> one(failing);
        if (!failure) failure = std::current_exception();
        next = items;  // nothing more is handed out
      }
    }
  };
  workers = std::clamp<size_t>(workers, 1, std::max<size_t>(items, 1));
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  {
    // A thread starts with the mask of the one that starts it.
    SignalsHeld held;
    for (size_t worker = 1; worker < workers; ++worker) {
      try {
        threads.emplace_back([&takeItems, worker] {
          TakeOwnFaults();
          takeItems(worker);
        });
      } catch (...) {
        break;  // no more threads to be had: those started and this one do it all
      }
    }
  }
  takeItems(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

size_t ProcessorsOfThisProcess() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return static_cast<size_t>(std::max(CPU_COUNT(&allowed), 1));
}

}  // namespace cdonline
