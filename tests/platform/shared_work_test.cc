#include "platform/base/shared_work.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cdonline {
namespace {

// Every item once, each worker number on one thread at a time, for counts below, at and above
// the number of workers.
TEST(ShareWork, EveryItemOnceEachWorkerOnOneThreadAtATime) {
  for (size_t items : {0U, 1U, 3U, 4U, 97U}) {
    std::vector<std::atomic<int>> done(items);
    std::vector<std::atomic<int>> busy(4);
    std::atomic<bool> sharedWorker{false};
    std::atomic<bool> outOfRange{false};
    ShareWork(items, 4, [&](size_t worker, size_t item) {
      if (worker >= 4 || item >= items) {
        outOfRange = true;
        return;
      }
      if (busy[worker]++ != 0) sharedWorker = true;
      ++done[item];
      std::this_thread::yield();
      --busy[worker];
    });
    EXPECT_FALSE(outOfRange) << items;
    EXPECT_FALSE(sharedWorker) << items;
    for (size_t item = 0; item < items; ++item) EXPECT_EQ(done[item], 1) << item << " of " << items;
  }
}

// Worker 0 is the calling thread, whose signal mask is left as it was; the others hold every
// signal but the faults of their own code, so that a signal meant for the program reaches its
// handlers there, and a fault in a worker reaches the handler that puts the terminal back.
TEST(ShareWork, OnlyTheCallingThreadTakesSignals) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex seen;
  std::vector<std::pair<size_t, bool>> workers;  // worker, and whether it was the caller
  bool otherTakesSignals = false;
  bool otherHoldsFaults = false;
  ShareWork(16, 3, [&](size_t worker, size_t) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    std::lock_guard<std::mutex> one(seen);
    workers.emplace_back(worker, std::this_thread::get_id() == caller);
    if (worker != 0) {
      for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH, SIGCHLD}) {
        if (sigismember(&mask, signalNumber) != 1) otherTakesSignals = true;
      }
      for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        if (sigismember(&mask, signalNumber) != 0) otherHoldsFaults = true;
      }
    }
    std::this_thread::yield();
  });
  EXPECT_FALSE(otherTakesSignals);
  EXPECT_FALSE(otherHoldsFaults);
  for (auto [worker, onCaller] : workers) EXPECT_EQ(worker == 0, onCaller) << worker;
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int signalNumber = 1; signalNumber < SIGRTMIN; ++signalNumber) {
    EXPECT_EQ(sigismember(&after, signalNumber), sigismember(&before, signalNumber))
        << signalNumber;
  }
}

TEST(ShareWork, OneWorkerIsTheCallingThreadAlone) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<size_t> order;
  bool elsewhere = false;
  ShareWork(5, 1, [&](size_t, size_t item) {
    order.push_back(item);
    if (std::this_thread::get_id() != caller) elsewhere = true;
  });
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
}

// An exception from any thread, the calling one or another, reaches the caller once every
// call has returned.
TEST(ShareWork, AnExceptionInAnyThreadReachesTheCaller) {
  for (size_t throwing : {0U, 5U, 63U}) {
    std::atomic<int> running{0};
    auto share = [&] {
      ShareWork(64, 4, [&](size_t, size_t item) {
        ++running;
        std::this_thread::yield();
        if (item == throwing) throw std::runtime_error("item " + std::to_string(item));
        --running;
      });
    };
    EXPECT_THROW(share(), std::runtime_error) << throwing;
    EXPECT_EQ(running, 1) << "only the call that threw had not returned: " << throwing;
  }
}

// A user at its limit of processes (a run as MWORK's owner may be) gets no thread at all: the
// calling thread does every item, in order.
TEST(ShareWork, WithNoThreadToBeHadTheCallingThreadDoesItAll) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can become a user with a limit of 0 processes";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit none{0, 0};
    if (setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &none) != 0) _exit(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<size_t> order;
    bool elsewhere = false;
    ShareWork(6, 4, [&](size_t worker, size_t item) {
      order.push_back(item);
      if (worker != 0 || std::this_thread::get_id() != caller) elsewhere = true;
    });
    _exit(order == std::vector<size_t>{0, 1, 2, 3, 4, 5} && !elsewhere ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace cdonline
