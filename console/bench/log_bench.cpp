// Writes 200,000 log entries of mixed length from 4 threads, a tenth with
// secrets to mask, and prints entries per second.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"

int main() {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring dir = std::wstring(tmp) + L"vv-log-bench-" + std::to_wstring(GetCurrentProcessId());
  SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
  vv::log::open();
  const int threads = GetEnvironmentVariableW(L"BENCH_ONE", nullptr, 0) ? 1 : 4; const int per_thread = 200000 / threads;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([t, per_thread] {
      std::string filler(400, 'x');
      for (int i = 0; i < per_thread; ++i) {
        std::string msg = "zahteva GET /api/devices/" + std::to_string(i) + " 200 " + filler.substr(0, (i * 37 + t) % 400);
        if (i % 10 == 0) msg += " Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.abc refreshToken=\"skrivnost\"";
        vv::log::write(vv::log::Level::Info, "api", msg);
      }
    });
  }
  for (auto& th : pool) th.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("log: %d entries in %.3f s = %.0f entries/s\n", threads * per_thread, secs, threads * per_thread / secs);
  for (int n = 0; n <= 4; ++n) DeleteFileW(vv::log::file_path(n).c_str());
  RemoveDirectoryW((dir + L"\\logs").c_str());
  RemoveDirectoryW(dir.c_str());
  return 0;
}
