// Requests per second against the loopback test server: 2,000 sequential small
// GETs over one kept-alive connection, then 200 fresh connections.
// Usage: bench_api.exe http://127.0.0.1:PORT
#include <chrono>
#include <cstdio>

#include "api/api.h"

using namespace vv;

// Exits with 2 when the address is missing, 1 as soon as a run fails, and 0 after both runs.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_api <base address of the test server>\n");
    return 2;
  }
  const auto run = [&](const char* label, int n, bool fresh) {
    auto shared = api::connect(argv[1]);
    if (!shared) {
      std::fprintf(stderr, "%s\n", shared.error().message.c_str());
      return false;
    }
    std::uint64_t requests = 0, reused = 0;
    // One untimed request opens the kept-alive connection; the timed ones then find it in the pool.
    if (!fresh && !api::send_with_failover(shared.value(), "GET", "/health", nullptr, std::nullopt)) return false;
    // These counters cover the client's whole life, so this snapshot is subtracted later to leave
    // out the untimed request.
    const auto before = shared.value()->http_client.stats();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      // In the fresh run the new client is built inside the timed loop, so its setup cost is part
      // of the reported rate.
      auto client = fresh ? api::connect(argv[1]).value() : shared.value();
      auto r = api::send_with_failover(client, "GET", "/health", nullptr, std::nullopt);
      if (!r) {
        std::fprintf(stderr, "%s\n", r.error().message.c_str());
        return false;
      }
      const auto s = client->http_client.stats();
      // A fresh client goes out of scope at the end of the turn, so its counters must be added up
      // here. The kept-alive client outlives the loop and is read once after it.
      if (fresh) {
        requests += s.requests;
        reused += s.reused;
      }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!fresh) {
      requests = shared.value()->http_client.stats().requests - before.requests;
      reused = shared.value()->http_client.stats().reused - before.reused;
    }
    // The check on requests avoids dividing by zero when nothing was counted.
    std::printf("%s: %d requests in %.3f s = %.0f requests/s; reused a pooled connection: %.1f %% (%llu of %llu)\n", label, n,
                secs, n / secs, requests ? 100.0 * reused / requests : 0.0,
                static_cast<unsigned long long>(reused), static_cast<unsigned long long>(requests));
    return true;
  };
  if (!run("kept-alive", 2000, false)) return 1;
  if (!run("fresh connections", 200, true)) return 1;
  return 0;
}
