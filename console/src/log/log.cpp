#include "log/log.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/files.h"
#include "base/threads.h"
#include "base/utf.h"
#include "hooks/test_hooks.h"
#include "log/log_format.h"

namespace vv::log {
namespace {

// Buffers for laying out one entry, lent to one writer at a time so that a
// busy writer does not allocate. They belong to the log, not to the threads:
// a thread-local may have no destructor (base/threads.h).
struct alignas(64) Scratch {
  std::atomic<bool> lent{false};
  std::string masked, body, entry;
};

struct LogState {
  SRWLOCK lock = SRWLOCK_INIT;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::chrono::steady_clock::time_point start;
  std::uint64_t written = 0;
  std::unordered_map<std::string, std::optional<RateEntry>> rates;
  std::array<Scratch, 8> scratch;
};

// A lent set goes back with what it grew to, unless one large message made it
// large: then it is given up, so eight sets never keep megabytes.
constexpr std::size_t scratch_keep = 64 * 1024;

void trim(std::string& buffer) {
  if (buffer.capacity() > scratch_keep) std::string().swap(buffer);
}

// Borrows a free set of the log's buffers for one entry; when all are out,
// the writer gets a set of its own for this entry.
class ScratchLoan {
 public:
  explicit ScratchLoan(LogState& s) {
    // Starting at the thread's own place keeps steady writers on their own set
    // (thread ids are multiples of four).
    const std::size_t n = s.scratch.size(), first = (GetCurrentThreadId() >> 2) % n;
    for (std::size_t i = 0; i < n; ++i) {
      Scratch& c = s.scratch[(first + i) % n];
      if (!c.lent.load(std::memory_order_relaxed) && !c.lent.exchange(true, std::memory_order_acquire)) {
        set_ = &c;
        return;
      }
    }
    own_ = std::make_unique<Scratch>();
    set_ = own_.get();
  }
  ~ScratchLoan() {
    if (own_) return;
    trim(set_->masked);
    trim(set_->body);
    trim(set_->entry);
    set_->lent.store(false, std::memory_order_release);
  }
  ScratchLoan(const ScratchLoan&) = delete;
  ScratchLoan& operator=(const ScratchLoan&) = delete;
  Scratch* operator->() const { return set_; }

 private:
  Scratch* set_ = nullptr;
  std::unique_ptr<Scratch> own_;
};

std::once_flag g_once;
std::atomic<LogState*> g_state{nullptr};

HANDLE open_append(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h;
}

std::uint64_t handle_size(HANDLE h) {
  LARGE_INTEGER size;
  if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool write_whole(HANDLE h, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD wrote = 0;
    if (!WriteFile(h, data.data() + done, static_cast<DWORD>(data.size() - done), &wrote, nullptr)) {
      if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
      return false;
    }
    done += wrote;
  }
  return true;
}

// The critical section is a few microseconds; spinning first keeps contending
// writers from sleeping in the kernel for each entry.
void lock_spinning(SRWLOCK& lock) {
  for (int i = 0; i < 4000; ++i) {
    if (TryAcquireSRWLockExclusive(&lock)) return;
    YieldProcessor();
  }
  AcquireSRWLockExclusive(&lock);
}

WallTime local_now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace

std::wstring file_path(int n) {
  const std::wstring dir = files::join(files::data_folder(), L"logs");
  if (n == 0) return files::join(dir, L"reriziv.log");
  return files::join(dir, L"reriziv." + std::to_wstring(n) + L".log");
}

void rotate() {
  DeleteFileW(file_path(4).c_str());
  for (int n = 3; n >= 0; --n) MoveFileExW(file_path(n).c_str(), file_path(n + 1).c_str(), MOVEFILE_REPLACE_EXISTING);
}

void open() {
  std::call_once(g_once, [] {
    files::create_dirs(files::parent(file_path(0)));
    const std::wstring path = file_path(0);
    if (auto size = files::size_of(path); size && *size > rotate_limit) rotate();
    auto* state = new LogState();
    state->file = open_append(path);
    state->written = handle_size(state->file);
    state->start = std::chrono::steady_clock::now();
    g_state.store(state);
  });
}

void write(Level level, std::string_view module, std::string_view message) {
  LogState* s = g_state.load();
  if (!s) return;
  // Masking and laying out the message are pure, so they run before the lock;
  // the order of entries is still the order in which writers take the lock.
  const ScratchLoan loan(*s);
  std::string &masked = loan->masked, &body = loan->body, &entry = loan->entry;
  const std::string thread = threads::current_name();
  mask_secrets_into(masked, message);
  const auto cls = rate_class(module, masked);
  body.clear();
  append_body(body, masked);
  entry.clear();

  lock_spinning(s->lock);
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t elapsed =
      now > s->start ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - s->start).count()) : 0;
  std::uint64_t held = 0;
  if (cls) {
    auto admitted = rate_admit(s->rates[std::string(*cls)], elapsed, level);
    if (!admitted) {
      ReleaseSRWLockExclusive(&s->lock);
      return;
    }
    held = *admitted;
  }
  append_head(entry, local_now(), elapsed, level, module, thread);
  entry.append(body);
  append_tail(entry, held);
  if (s->written + entry.size() > rotate_limit) {
    if (s->file != INVALID_HANDLE_VALUE) CloseHandle(s->file);
    rotate();
    s->file = open_append(file_path(0));
    s->written = 0;
  }
  if (s->file != INVALID_HANDLE_VALUE && write_whole(s->file, entry)) s->written += entry.size();
  ReleaseSRWLockExclusive(&s->lock);
}

void info_owned(std::string_view module, std::string message) { write(Level::Info, module, message); }

void install_warning(std::string message) { write(Level::Warn, "namestitev", message); }

void event(std::string_view line) {
  const EventRoute route = route_event(line);
  write(route.level, route.module, route.message);
  const auto test = hooks::test_hooks();
  if (!test->test_log || test->test_log->empty()) return;
  HANDLE h = open_append(*test->test_log);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string copy(line);
  copy.push_back('\n');
  write_whole(h, copy);
  CloseHandle(h);
}

void test_exit(int code) {
  const auto test = hooks::test_hooks();
  if (!test->test_exit || test->test_exit->empty()) return;
  HANDLE h = open_append(*test->test_exit);
  if (h == INVALID_HANDLE_VALUE) return;
  write_whole(h, std::to_string(GetCurrentProcessId()) + " " + std::to_string(code) + "\n");
  CloseHandle(h);
}

}  // namespace vv::log
