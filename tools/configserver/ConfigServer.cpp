#include "tools/configserver/ConfigServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tools {

struct ConfigServer::Impl {
  std::mutex mutex;
  std::condition_variable wake;  // ends a Slow answer's wait early when stopping
  std::string values;
  Mode mode = Mode::Serve;
  int param = 0;
  bool stopping = false;
  std::atomic<int> requests{0};

  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<bool> listenReturned{false};
  int port = 0;

  void Answer(const httplib::Request& req, httplib::Response& res);
};

namespace {

// A valid JSON document of exactly `size` bytes where the size allows one, so that a
// client refusing it shows the size bound at work rather than the parser.
std::string OversizedBody(size_t size) {
  const std::string head = "{\"pad\":\"";
  const std::string tail = "\"}";
  if (size < head.size() + tail.size()) return std::string(size, 'x');
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

}  // namespace

void ConfigServer::Impl::Answer(const httplib::Request&, httplib::Response& res) {
  requests.fetch_add(1);
  std::unique_lock lock(mutex);
  const Mode m = mode;
  const int p = param;
  std::string body = values;
  switch (m) {
    case Mode::Serve:
      res.set_content(body, "application/json");
      return;
    case Mode::Fail:
      res.status = 500;
      res.set_content("internal error", "text/plain");
      return;
    case Mode::Throttle:
      res.status = 429;
      // A negative parameter leaves the header out, so a client's fallback can be tried.
      if (p >= 0) res.set_header("Retry-After", std::to_string(p));
      res.set_content("too many requests", "text/plain");
      return;
    case Mode::Slow: {
      // Waiting on the condition variable rather than sleeping lets Stop() end the
      // wait at once; httplib's own stop joins the handler threads.
      const bool stopped = wake.wait_for(lock, std::chrono::milliseconds(std::max(p, 0)), [this] { return stopping; });
      if (stopped) {
        res.status = 503;
        res.set_content("shutting down", "text/plain");
        return;
      }
      res.set_content(body, "application/json");
      return;
    }
    case Mode::Garbage:
      res.set_content("<html>this is not the config you are looking for", "text/plain");
      return;
    case Mode::Oversized: {
      // Chunked, without a Content-Length, so that a client has to bound the body
      // while reading instead of trusting a header.
      auto shared = std::make_shared<std::string>(OversizedBody(static_cast<size_t>(std::max(p, 0))));
      res.set_chunked_content_provider("application/json", [shared](size_t offset, httplib::DataSink& sink) {
        if (offset >= shared->size()) {
          sink.done();
          return true;
        }
        const size_t n = std::min<size_t>(4096, shared->size() - offset);
        return sink.write(shared->data() + offset, n);
      });
      return;
    }
  }
}

ConfigServer::ConfigServer(std::string valuesJson) : impl_(std::make_unique<Impl>()) {
  impl_->values = std::move(valuesJson);
}

ConfigServer::~ConfigServer() { Stop(); }

bool ConfigServer::Start(int port) {
  if (impl_->server) return false;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = false;
  }
  auto server = std::make_unique<httplib::Server>();
  // One request per connection: a kept-alive idle connection would hold a worker
  // thread, and with it Stop(), for the keep-alive timeout.
  server->set_keep_alive_max_count(1);
  // SO_REUSEADDR alone: httplib's default adds SO_REUSEPORT, with which a second server
  // on a taken port starts without complaint and takes a share of the requests.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  Impl* impl = impl_.get();
  server->Get("/config", [impl](const httplib::Request& req, httplib::Response& res) { impl->Answer(req, res); });

  int bound = -1;
  if (port == 0) {
    bound = server->bind_to_any_port("127.0.0.1");
  } else if (server->bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return false;

  impl_->port = bound;
  impl_->listenReturned = false;
  impl_->server = std::move(server);
  impl_->thread = std::thread([impl] {
    impl->server->listen_after_bind();
    impl->listenReturned = true;
  });
  // The socket already listens, so clients may connect at once; but stop() only takes
  // effect once the accept loop runs, so Stop() must not race ahead of it.
  while (!impl_->server->is_running() && !impl_->listenReturned) std::this_thread::yield();
  return true;
}

void ConfigServer::Stop() {
  if (!impl_->server) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->server.reset();
  impl_->port = 0;
}

int ConfigServer::Port() const { return impl_->port; }

std::string ConfigServer::Url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/config"; }

void ConfigServer::SetValues(std::string valuesJson) {
  std::lock_guard lock(impl_->mutex);
  impl_->values = std::move(valuesJson);
}

void ConfigServer::SetMode(Mode mode, int param) {
  std::lock_guard lock(impl_->mutex);
  impl_->mode = mode;
  impl_->param = param;
}

int ConfigServer::Requests() const { return impl_->requests.load(); }

}  // namespace tools
