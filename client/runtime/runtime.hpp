#pragma once
// The asynchronous runtime: an Asio io_context run by a few worker threads, a blocking pool
// for file and socket set-up work, and tasks that abort when their handle is dropped.
//
//   Runtime rt;
//   TaskHandle h = rt.spawn([]() -> Task<> { co_await sleep_for(1s); });   // aborted with h
//   rt.spawn_detached(body());                                                // runs to its end
//   int n = co_await rt.blocking([] { return read_file(); });                 // inside a task

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace qm::runtime {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<T>;

// Owns one running task: dropping the handle (or abort()) cancels the operation the task is
// waiting on and every later one, so the task unwinds at its next suspension point.
class TaskHandle {
 public:
  TaskHandle() = default;
  TaskHandle(TaskHandle&&) noexcept = default;
  TaskHandle& operator=(TaskHandle&& other) noexcept;
  TaskHandle(const TaskHandle&) = delete;
  TaskHandle& operator=(const TaskHandle&) = delete;
  ~TaskHandle() { abort(); }

  void abort();
  // Aborts, then waits up to `limit` for the task to unwind, so that what it holds (sockets,
  // waits) is released when this returns and nothing is left suspended when the runtime stops.
  // Called on one of the runtime's threads it only aborts: the wait could hold the very thread
  // the task needs to unwind, and the runtime keeps running the unwinding there anyway.
  // Answers whether the task has ended (false when the limit ran out, or on a runtime thread
  // while it still unwinds); an empty handle has nothing left to end.
  bool abort_and_wait(std::chrono::milliseconds limit);
  bool finished() const { return state_ && state_->done.load(); }
  bool empty() const { return !state_; }

  struct State {
    asio::strand<asio::any_io_executor> strand;
    asio::cancellation_signal signal;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable finished;
    explicit State(asio::any_io_executor ex) : strand(asio::make_strand(ex)) {}
    void mark_done() {
      {
        std::lock_guard lock(mutex);
        done.store(true);
      }
      finished.notify_all();
    }
  };
  explicit TaskHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::io_context& io() { return io_; }

  // A task that runs to its end; nobody waits for it. A task (detached or owned) that ends by
  // an exception other than its abort logs it as an error.
  void spawn_detached(Task<> task);
  // A task owned by the returned handle. (Pass what a task needs as coroutine parameters:
  // the captures of a temporary lambda die before the task runs.)
  TaskHandle spawn(Task<> task);
  // Runs fn on the runtime's threads.
  void post(std::function<void()> fn) { asio::post(io_, std::move(fn)); }
  // Whether the calling thread is one of the runtime's workers (which must never block on
  // work that needs a worker).
  bool on_worker() { return io_.get_executor().running_in_this_thread(); }

  // Runs fn on the blocking pool and resumes the calling task with its result (or its
  // exception) on the task's own executor.
  template <class F>
  Task<std::invoke_result_t<F>> blocking(F fn);
  // The same for work that holds its thread for as long as a transfer or an open dialog
  // lasts: each runs on a thread of its own (kept for the next such work once it ends), so
  // that any number of them never make the blocking pool's short work wait.
  template <class F>
  Task<std::invoke_result_t<F>> lasting(F fn);
  // Like `blocking`, for work that may outlast the task, such as a request that can hang until
  // its time-out: an abort resumes the task at once (with operation_aborted), and fn runs on
  // to its end with nobody waiting for its result. fn must therefore own all it uses (capture
  // by value, never a reference into the task). Give it as a named local, not as a lambda
  // written inside the co_await: GCC 12 destroys a temporary of a co_await expression twice
  // when the wait ends by an exception (as an abort does here) or when the task is dropped
  // while it waits.
  template <class F>
  Task<std::invoke_result_t<F>> blocking_until_abort(F fn);

  // Stops the workers after the running handlers; pending tasks are dropped.
  void stop();

  // Threads that grow in number with the work given to them: a job never waits for another
  // to end. Stopping waits for the running jobs and drops the ones not started.
  class LastingPool {
   public:
    using Job = std::move_only_function<void()>;
    LastingPool() = default;
    LastingPool(const LastingPool&) = delete;
    LastingPool& operator=(const LastingPool&) = delete;
    ~LastingPool() { stop(); }
    void post(Job job);
    void stop();

   private:
    void serve();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
  };

 private:
  // Runs fn through `post` (which hands a job to some other thread) and resumes the calling
  // task with its result or exception on the task's own executor.
  template <class F, class Post>
  static Task<std::invoke_result_t<F>> run_off(F fn, Post post);
  // Runs fn and hands its result (or exception) to `deliver`, on the calling thread.
  template <class F, class Slot, class Deliver>
  static void run_job(F& fn, Deliver& deliver);

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool pool_;
  LastingPool lasting_;
  std::vector<std::thread> threads_;
};

// Waits for a while inside a task (cancellable like any other operation).
Task<> sleep_for(std::chrono::steady_clock::duration d);

template <class F, class Slot, class Deliver>
void Runtime::run_job(F& fn, Deliver& deliver) {
  Slot result;
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>)
      fn();
    else
      result.emplace(fn());
  } catch (...) {
    error = std::current_exception();
  }
  deliver(error, std::move(result));
}

template <class F, class Post>
Task<std::invoke_result_t<F>> Runtime::run_off(F fn, Post post) {
  using R = std::invoke_result_t<F>;
  using Slot = std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>>;
  auto initiate = [post = std::move(post), fn = std::move(fn)](auto handler) mutable {
    post([fn = std::move(fn), handler = std::move(handler)]() mutable {
      auto deliver = [&handler](std::exception_ptr error, Slot result) {
        auto ex = asio::get_associated_executor(handler);
        asio::dispatch(ex, [handler = std::move(handler), error, result = std::move(result)]() mutable {
          std::move(handler)(error, std::move(result));
        });
      };
      run_job<F, Slot>(fn, deliver);
    });
  };
  Slot out = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Slot)>(
      std::move(initiate), asio::use_awaitable);
  if constexpr (!std::is_void_v<R>) co_return std::move(*out);
}

template <class F>
Task<std::invoke_result_t<F>> Runtime::blocking_until_abort(F fn) {
  using R = std::invoke_result_t<F>;
  using Slot = std::conditional_t<std::is_void_v<R>, std::monostate, std::optional<R>>;
  auto initiate = [this, fn = std::move(fn)](auto handler) mutable {
    using Handler = decltype(handler);
    // Whichever comes first, the result or the abort, takes the handler; both finish on the
    // task's executor, where its cancellation slot lives.
    struct Pending {
      std::mutex mutex;
      std::optional<Handler> handler;
    };
    auto ex = asio::get_associated_executor(handler);
    auto slot = asio::get_associated_cancellation_slot(handler);
    auto pending = std::make_shared<Pending>();
    pending->handler.emplace(std::move(handler));
    auto finish = [pending, ex](std::exception_ptr error, Slot result) {
      asio::post(ex, [pending, error, result = std::move(result)]() mutable {
        std::optional<Handler> h;
        {
          std::lock_guard lock(pending->mutex);
          if (pending->handler) h.emplace(std::move(*pending->handler));
          pending->handler.reset();
        }
        if (!h) return;
        auto s = asio::get_associated_cancellation_slot(*h);
        if (s.is_connected()) s.clear();
        std::move (*h)(error, std::move(result));
      });
    };
    if (slot.is_connected())
      slot.assign([finish](asio::cancellation_type) {
        finish(std::make_exception_ptr(boost::system::system_error(asio::error::operation_aborted)), Slot{});
      });
    asio::post(pool_, [fn = std::move(fn), finish]() mutable { run_job<F, Slot>(fn, finish); });
  };
  Slot out = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Slot)>(
      std::move(initiate), asio::use_awaitable);
  if constexpr (!std::is_void_v<R>) co_return std::move(*out);
}

template <class F>
Task<std::invoke_result_t<F>> Runtime::blocking(F fn) {
  return run_off(std::move(fn), [this](auto job) { asio::post(pool_, std::move(job)); });
}

template <class F>
Task<std::invoke_result_t<F>> Runtime::lasting(F fn) {
  return run_off(std::move(fn), [this](auto job) { lasting_.post(std::move(job)); });
}

}  // namespace qm::runtime
