#pragma once
// The private test server of a test program (vv_test_server in CMake): its ports
// and its control endpoints under /__test/.
#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

#include "api/http_client.h"
#include "net/resolver.h"
#include "net/websocket.h"
#include "base/files.h"

namespace vv::testing_support {

struct TestServer {
  nlohmann::json info;
  int port = 0;

  std::string http(const char* host = "127.0.0.1") const { return std::string("http://") + host + ":" + std::to_string(port); }
  std::string https(const char* name) const {
    return "https://localhost:" + std::to_string(info["tls"][name].get<int>());
  }
  int closed_port() const { return info["closed_port"].get<int>(); }
  int raw_port() const { return info["raw_port"].get<int>(); }

  // A control call; returns the reply as JSON (null when it failed).
  nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr) const;
};

// A control call to the test server at base (tests and benchmarks alike); the
// reply as JSON, null when it failed.
inline nlohmann::json control_call(const std::string& base, const std::string& method, const std::string& path,
                                   const nlohmann::json& body = nullptr) {
  static api::HttpClient client(api::HttpSettings{"test", std::chrono::milliseconds(6000), 5, net::resolver_resolve});
  api::HttpRequest req;
  req.method = method;
  req.url = base + path;
  const std::string sent = body.is_null() ? std::string() : body.dump();
  if (!body.is_null()) {
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = sent;
  } else if (method == "POST") {
    req.body = std::string_view();
  }
  auto out = client.send(req);
  if (!out.response) return nullptr;
  auto text = out.response->read_all(64 << 20);
  if (!text) return nullptr;
  auto v = nlohmann::json::parse(text.value(), nullptr, false);
  return v.is_discarded() ? nlohmann::json(nullptr) : v;
}

// A bare viewer of a fresh session of the test relay: connected, its ticket sent.
inline Result<net::WebSocket> open_relay_viewer(const std::string& base) {
  const nlohmann::json d = control_call(base, "POST", "/__test/relay/session");
  if (!d.is_object()) return make_error("the test relay gave no session");
  auto ws = net::connect_websocket(base, d["viewer"]["path"].get<std::string>(), std::nullopt);
  if (!ws) return ws;
  (void)ws->write({net::WsMessage::Binary, d["viewer"]["ticket"].get<std::string>(), 0});
  if (auto st = ws->flush(); !st) return std::move(st).error();
  return ws;
}

inline nlohmann::json TestServer::control(const std::string& method, const std::string& path,
                                          const nlohmann::json& body) const {
  return control_call(http(), method, path, body);
}

// Reads the file named by VV_TEST_SERVER_INFO (a Unix path; Wine shows / as Z:).
inline const TestServer& test_server() {
  static TestServer server = [] {
    TestServer s;
    bool present = false;
    std::wstring path = files::env(L"VV_TEST_SERVER_INFO", &present);
    if (!path.empty() && path[0] == L'/') {
      for (auto& c : path)
        if (c == L'/') c = L'\\';
      path = L"Z:" + path;
    }
    auto text = files::read_all(path);
    if (text) s.info = nlohmann::json::parse(text.value(), nullptr, false);
    if (s.info.is_object()) s.port = s.info["port"].get<int>();
    return s;
  }();
  return server;
}

}  // namespace vv::testing_support
