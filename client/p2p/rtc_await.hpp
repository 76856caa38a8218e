#pragma once
// Waiting inside a task for an operation of the WebRTC stack, whose completion arrives on the
// stack's own thread: the task resumes on its own executor.

#include <functional>
#include <memory>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "p2p/direct_path.hpp"
#include "runtime/runtime.hpp"

namespace qm::p2p {

template <class R, class Start>
runtime::Task<R> await_stack(Start start) {
  namespace asio = boost::asio;
  auto initiate = [start = std::move(start)](auto handler) mutable {
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    start([shared](R result) {
      auto ex = asio::get_associated_executor(*shared);
      asio::dispatch(ex, [shared, result = std::move(result)]() mutable { std::move (*shared)(std::move(result)); });
    });
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(std::move(initiate),
                                                                                  asio::use_awaitable);
}

}  // namespace qm::p2p
