// config_server --values FILE [--port N] [--mode serve|fail|throttle|slow|garbage|oversized] [--param N]
// Serves the JSON object in FILE at GET /config on 127.0.0.1 until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/configserver/ConfigServer.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;
void OnSignal(int sig) { g_signal = sig; }

int Usage() {
  std::cerr << "usage: config_server --values FILE [--port N] "
               "[--mode serve|fail|throttle|slow|garbage|oversized] [--param N]\n";
  return 2;
}

std::optional<int> ParseInt(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -2147483647L || v > 2147483647L) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<tools::ConfigServer::Mode> ParseMode(std::string_view name) {
  using Mode = tools::ConfigServer::Mode;
  if (name == "serve") return Mode::Serve;
  if (name == "fail") return Mode::Fail;
  if (name == "throttle") return Mode::Throttle;
  if (name == "slow") return Mode::Slow;
  if (name == "garbage") return Mode::Garbage;
  if (name == "oversized") return Mode::Oversized;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::string valuesPath;
  int port = 0;
  int param = 0;
  tools::ConfigServer::Mode mode = tools::ConfigServer::Mode::Serve;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--values") {
      valuesPath = value;
    } else if (arg == "--port") {
      auto p = ParseInt(value);
      if (!p || *p < 0 || *p > 65535) return Usage();
      port = *p;
    } else if (arg == "--mode") {
      auto m = ParseMode(value);
      if (!m) return Usage();
      mode = *m;
    } else if (arg == "--param") {
      auto p = ParseInt(value);
      if (!p) return Usage();
      param = *p;
    } else {
      return Usage();
    }
  }
  if (valuesPath.empty()) return Usage();

  std::ifstream in(valuesPath, std::ios::binary);
  if (!in) {
    std::cerr << "config_server: cannot read " << valuesPath << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  // The two signals are blocked before the server's threads exist (they inherit the
  // mask), so they reach only the main thread, and only inside sigsuspend: a signal
  // arriving between the flag check and the wait cannot be lost.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);

  tools::ConfigServer server(text.str());
  server.SetMode(mode, param);
  if (!server.Start(port)) {
    std::cerr << "config_server: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::cout << "config server on " << server.Url() << std::endl;

  while (g_signal == 0) sigsuspend(&previous);
  server.Stop();
  return 0;
}
