/*
 * Starts and ends tasks and owns the threads they run on. Each spawned task gets a strand over the
 * shared io_context. An owned task also shares a state with its handle, through which an abort
 * reaches it and its end is reported back. Blocking work goes to separate threads, so stopping has
 * to end the workers, the fixed pool and the growing pool in turn.
 */
#include "runtime/runtime.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/multiple_exceptions.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/log.hpp"

namespace qm::runtime {

namespace {

// A task that ends by an exception says so; an abort (the handle dropped) is a normal end, also
// when it reaches the task through both branches of a race (Asio then throws the first of them
// inside multiple_exceptions).
void log_task_end(const std::exception_ptr& error) {
  if (!error) return;
  // Both Asio types derive from std::exception, so their handlers must come before the general
  // one.
  try {
    std::rethrow_exception(error);
  } catch (const asio::multiple_exceptions& e) {
    log_task_end(e.first_exception());
  } catch (const boost::system::system_error& e) {
    if (e.code() == asio::error::operation_aborted) return;
    log(LogLevel::Error, "qm_client::runtime", "task ended by an exception", {{"error", e.what()}});
  } catch (const std::exception& e) {
    log(LogLevel::Error, "qm_client::runtime", "task ended by an exception", {{"error", e.what()}});
  } catch (...) {
    log(LogLevel::Error, "qm_client::runtime", "task ended by an exception", {{"error", "not a std::exception"}});
  }
}

}  // namespace

TaskHandle& TaskHandle::operator=(TaskHandle&& other) noexcept {
  if (this != &other) {
    abort();
    state_ = std::move(other.state_);
  }
  return *this;
}

void TaskHandle::abort() {
  if (!state_) return;
  // Moving the state out empties the handle, so a repeated abort does nothing; the posted lambda's
  // copy keeps the signal alive until it is emitted.
  auto s = std::move(state_);
  if (s->done.load()) return;
  // The signal belongs to the task's strand: emit it there.
  asio::post(s->strand, [s] { s->signal.emit(asio::cancellation_type::terminal); });
}

bool TaskHandle::abort_and_wait(std::chrono::milliseconds limit) {
  if (!state_) return true;
  // A copy, because abort() empties state_ and the wait below still needs it.
  auto s = state_;
  abort();
  const asio::any_io_executor inner = s->strand.get_inner_executor();
  const auto* workers = inner.target<asio::io_context::executor_type>();
  if (s->strand.running_in_this_thread() || (workers && workers->running_in_this_thread())) return s->done.load();
  std::unique_lock lock(s->mutex);
  // mark_done() sets the flag under this mutex, so its notification cannot fall between the check
  // and the sleep.
  return s->finished.wait_for(lock, limit, [&] { return s->done.load(); });
}

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : work_(asio::make_work_guard(io_)), pool_(blocking_threads ? blocking_threads : 1) {
  // With 8 hardware threads this gives 4 workers; with 1, or 0 for unknown, it gives 2.
  if (workers == 0) workers = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  work_.reset();
  io_.stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  pool_.stop();
  pool_.join();
  lasting_.stop();
}

void Runtime::LastingPool::post(Job job) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    return;  // dropped, like the work of a stopped pool
  }
  jobs_.push_back(std::move(job));
  // A notified thread counts as idle until it really wakes, so idle threads are compared with
  // queued jobs: with one idle and two queued, 1 < 2 starts another.
  if (idle_ < jobs_.size()) threads_.emplace_back([this] { serve(); });
  changed_.notify_one();
}

void Runtime::LastingPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the next wait
    lock.lock();
  }
}

void Runtime::LastingPool::stop() {
  std::deque<Job> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
    // Taken out so that the joins run without the lock, which serve() needs in order to return; a
    // second stop finds nothing to join.
    threads.swap(threads_);
  }
  changed_.notify_all();
  for (auto& t : threads) t.join();
}

void Runtime::spawn_detached(Task<> task) { asio::co_spawn(asio::make_strand(io_), std::move(task), log_task_end); }

TaskHandle Runtime::spawn(Task<> task) {
  auto state = std::make_shared<TaskHandle::State>(io_.get_executor());
  asio::co_spawn(state->strand, std::move(task),
                 asio::bind_cancellation_slot(state->signal.slot(), [state](std::exception_ptr error) {
                   // Logged before mark_done(), so whoever sees the task finished also finds its
                   // record.
                   log_task_end(error);
                   state->mark_done();
                 }));
  return TaskHandle(state);
}

Task<> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace qm::runtime
