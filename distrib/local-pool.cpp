// local-pool.cpp - the computing threads of one process and their queues.
#include "distrib/local-pool.hpp"

#include <exception>
#include <iterator>
#include <new>
#include <utility>

#include "src/parallel.hpp"
#include "platform/error-stop.hpp"

namespace equ {

// Workers are numbered 0 to threads-1, and that number is passed to run. The loop stops at the
// first thread that fails to start.
LocalPool::LocalPool(int threads, const UnitRun& run) : shared_(std::make_shared<Shared>()) {
  shared_->run = run;
  for (int w = 0; w < threads; ++w) {
    if (!tryStartThread(threads_, &LocalPool::loop, shared_, w)) break;
  }
  if (threads_.empty()) errorStop("Cannot start a thread");
}

void LocalPool::push(std::int64_t id) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->queue.push_back(id);
  }
  shared_->wakeWorkers.notify_one();
}

// Each thread checks closed before the queue, so ids still queued never start.
void LocalPool::close() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closed = true;
  }
  shared_->wakeWorkers.notify_all();
}

std::vector<LocalPool::Completion> LocalPool::takeCompleted() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  std::vector<Completion> out(std::make_move_iterator(shared_->completed.begin()),
                              std::make_move_iterator(shared_->completed.end()));
  shared_->completed.clear();
  return out;
}

void LocalPool::waitCompleted(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->wakeMain.wait_for(lock, timeout, [&] { return !shared_->completed.empty(); });
}

// A unit is always in the queue, counted in busy, or completed. The moves between these happen
// under the same lock, so this check cannot miss one.
bool LocalPool::idle() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->queue.empty() && shared_->busy == 0 && shared_->completed.empty();
}

// Closing first lets each thread return once its current unit ends. The destructor calls join, and
// after abandon it only closes.
void LocalPool::join() {
  close();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void LocalPool::abandon() {
  close();
  for (std::thread& t : threads_) t.detach();
  threads_.clear();
}

// Taking shared by value keeps the shared state alive for detached threads.
void LocalPool::loop(std::shared_ptr<Shared> shared, int worker) {
  for (;;) {
    Completion c;
    {
      std::unique_lock<std::mutex> lock(shared->mutex);
      shared->wakeWorkers.wait(lock, [&] { return shared->closed || !shared->queue.empty(); });
      if (shared->closed) return;
      c.id = shared->queue.front();
      shared->queue.pop_front();
      ++shared->busy;
    }
    // Any exception becomes a failed completion rather than ending the thread. bad_alloc maps to
    // kUnitOutOfMemory so the caller can tell it apart.
    try {
      c.result = shared->run(c.id, worker);
    } catch (const std::bad_alloc&) {
      c.failed = true;
      c.failure = std::string(kUnitOutOfMemory);
    } catch (const std::exception& e) {
      c.failed = true;
      c.failure = e.what();
    } catch (...) {
      c.failed = true;
      c.failure = "an unknown exception";
    }
    {
      // busy drops in the same locked step as the push, so idle never sees a unit missing.
      std::lock_guard<std::mutex> lock(shared->mutex);
      --shared->busy;
      shared->completed.push_back(std::move(c));
    }
    shared->wakeMain.notify_all();
  }
}

}  // namespace equ
