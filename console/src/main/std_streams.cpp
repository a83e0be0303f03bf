/*
 * Writes text to the redirected standard output or error, repeating after partial writes until all
 * bytes are out. A missing handle or failed write ends it silently, as callers get no result.
 */
#include "main/std_streams.h"

#include <windows.h>

namespace vv::main {
namespace {
void write_handle(DWORD which, std::string_view text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) || wrote == 0) return;
    done += wrote;
  }
}
}  // namespace

void write_stdout(std::string_view text) { write_handle(STD_OUTPUT_HANDLE, text); }
void write_stderr(std::string_view text) { write_handle(STD_ERROR_HANDLE, text); }

}  // namespace vv::main
