/*
 * Turns fatal failures into one log entry with the source position, the message and a backtrace.
 * Uncaught C++ exceptions and unhandled system exceptions are first put into words, then passed to
 * panic, which shares the installed hook with direct callers. The hook only writes the entry; it
 * does not end the process itself.
 */
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "base/files.h"
#include "base/panic.h"
#include "base/utf.h"
#include "log/log.h"
#include "main/main.h"

namespace vv::main {
namespace {

// One frame a line: module name and offset (symbols are not shipped).
std::string backtrace(unsigned skip) {
  void* frames[48];
  const USHORT n = RtlCaptureStackBackTrace(skip, 48, frames, nullptr);
  std::string out;
  for (USHORT i = 0; i < n; ++i) {
    HMODULE mod = nullptr;
    wchar_t name[MAX_PATH] = L"?";
    // The flags look up the module by an address inside it and leave its reference count alone, so
    // there is nothing to release.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(frames[i]), &mod) && mod) {
      wchar_t full[MAX_PATH];
      const DWORD len = GetModuleFileNameW(mod, full, MAX_PATH);
      std::wstring path(full, len);
      const auto slash = path.find_last_of(L"\\/");
      wcsncpy(name, slash == std::wstring::npos ? path.c_str() : path.c_str() + slash + 1, MAX_PATH - 1);
      name[MAX_PATH - 1] = 0;
    }
    char line[512];
    // The offset from the module base does not depend on where the module was loaded: address
    // 0x7FF612341A2B in a module at 0x7FF612340000 prints as +0x1a2b. Without a module, "?" and
    // the full address are printed.
    std::snprintf(line, sizeof line, "%2u: %s+0x%llx\n", static_cast<unsigned>(i), narrow(name).c_str(),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(frames[i]) -
                                                  reinterpret_cast<std::uintptr_t>(mod)));
    out += line;
  }
  return out;
}

std::string source_folder_form(const char* file) {
  std::string f = file ? file : "";
  for (char& c : f)
    if (c == '/') c = '\\';
  // A compiler cache hands the compiler paths relative to the build folder ("..\console\...").
  while (f.starts_with("..\\")) f.erase(0, 3);
  return f;
}

void on_terminate() {
  std::string message = "std::terminate";
  // std::terminate also runs without an exception, for example when a joinable std::thread is
  // destroyed; the default message then stays.
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "neznana izjema";
    }
  }
  panic(__FILE__, __LINE__, message);
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info) {
  char text[96];
  const auto* rec = info ? info->ExceptionRecord : nullptr;
  std::snprintf(text, sizeof text, "izjema %s na naslovu %p", files::hex_code(rec ? rec->ExceptionCode : 0).c_str(),
                rec ? rec->ExceptionAddress : nullptr);
  panic(__FILE__, __LINE__, text);
}

}  // namespace

void panic_hook(const char* file, int line, std::string_view message) {
  std::string text = "PANIKA (" + source_folder_form(file) + ":" + std::to_string(line) + "): ";
  text.append(message);
  text += "\n";
  // Skips the two innermost frames, which belong to the reporting itself.
  text += backtrace(2);
  log::write(log::Level::Error, "panic", text);
}

void install_panic_hook() {
  set_panic_hook(&panic_hook);
  std::set_terminate(&on_terminate);
  SetUnhandledExceptionFilter(&on_unhandled);
}

}  // namespace vv::main
