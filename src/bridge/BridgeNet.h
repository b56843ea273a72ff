#pragma once
// Internal to the bridge: the io_context, its thread and the listening socket.
#include <asio.hpp>
#include <optional>
#include <thread>

struct BridgeNet {
    asio::io_context io{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer acceptRetry{io};
    asio::steady_timer trim{io};  // gives memory back to the system after a burst of large requests
    std::thread thread;
};
