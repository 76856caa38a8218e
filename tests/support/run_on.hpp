#pragma once
// Runs a task on a runtime from a test's own thread and waits for its result; an exception
// that ends the task is thrown here.

#include <exception>
#include <future>
#include <utility>

#include "runtime/runtime.hpp"

namespace qm::testing {

template <class T>
T run_on(runtime::Runtime& rt, runtime::Task<T> task) {
  std::promise<T> done;
  auto result = done.get_future();
  rt.spawn_detached([](runtime::Task<T> t, std::promise<T> p) -> runtime::Task<> {
    try {
      p.set_value(co_await std::move(t));
    } catch (...) {
      p.set_exception(std::current_exception());
    }
  }(std::move(task), std::move(done)));
  return result.get();
}

}  // namespace qm::testing
