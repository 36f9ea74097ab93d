#pragma once
// A local remote-configuration server for development and tests (cpp-httplib): serves
// a JSON object of remote values at GET /config on 127.0.0.1, and can be told to fail,
// throttle, answer slowly or answer garbage. Tests start it on a free port and stop it;
// `config_server` runs it from the command line.
#include <atomic>
#include <memory>
#include <string>

namespace tools {

class ConfigServer {
 public:
  enum class Mode {
    Serve,      // 200 with the values
    Fail,       // 500
    Throttle,   // 429 with Retry-After: <param> seconds
    Slow,       // the values after <param> milliseconds
    Garbage,    // 200 with text that is not JSON
    Oversized,  // 200 with a body of <param> bytes
  };

  explicit ConfigServer(std::string valuesJson);
  ~ConfigServer();
  ConfigServer(const ConfigServer&) = delete;
  ConfigServer& operator=(const ConfigServer&) = delete;

  // Binds 127.0.0.1 on `port` (0: a free one) and serves from a background thread.
  bool Start(int port = 0);
  void Stop();
  int Port() const;
  std::string Url() const;  // "http://127.0.0.1:<port>/config"

  void SetValues(std::string valuesJson);
  void SetMode(Mode mode, int param = 0);
  int Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tools
