/*
 * Gathers the rotated log files into one HTML page in the temporary folder and returns the page's
 * path. Lines are read oldest file first, cut to the newest ones, turned into rows, cut again and
 * handed to build_page. Unreadable logs only make the page shorter; the one error passed to the
 * caller is a failed write of the page.
 */
#include "log/export_html.h"

#include <windows.h>

#include "base/files.h"
#include "base/product.h"
#include "base/utf.h"
#include "log/export_page.h"
#include "log/log.h"

namespace vv::log {
namespace {

std::wstring user_temp_dir() {
  using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  wchar_t buf[MAX_PATH + 2];
  DWORD n = 0;
  // GetTempPath2W is looked up at run time because not every Windows has it; linking to it
  // directly would keep the program from starting there.
  if (HMODULE k = GetModuleHandleW(L"kernel32.dll")) {
    if (auto fn = reinterpret_cast<GetTempPath2>(reinterpret_cast<void*>(GetProcAddress(k, "GetTempPath2W"))))
      n = fn(MAX_PATH + 1, buf);
  }
  if (n == 0) n = GetTempPathW(MAX_PATH + 1, buf);
  // On success n is the length without the closing null, so it sizes the string exactly; 0 means
  // both calls failed.
  return n ? std::wstring(buf, n) : files::temp_dir();
}

}  // namespace

Result<std::wstring> export_html() {
  std::vector<std::string> lines;
  // Counting down from reriziv.4.log to reriziv.log puts the lines in time order, which both cuts
  // below and the joining of continuation lines rely on. A file that is missing or not valid UTF-8
  // is left out whole.
  for (int n = 4; n >= 0; --n) {
    auto text = files::read_all(file_path(n));
    if (!text || !is_valid_utf8(*text)) continue;
    append_lines(*text, lines);
  }
  // The oldest lines go: of 60010 lines the first 10 are erased. The cut may fall inside an entry,
  // whose leftover continuation lines rows_from_lines then drops.
  if (lines.size() > export_line_limit) lines.erase(lines.begin(), lines.end() - export_line_limit);
  std::vector<ExportRow> rows = rows_from_lines(lines);
  // The row limit needs its own cut, since one row can hold several lines; here whole entries go.
  if (rows.size() > export_row_limit) rows.erase(rows.begin(), rows.end() - export_row_limit);
  const std::string info = "reriziv " + std::string(program_version) + " · " + std::to_string(rows.size()) + " vrstic · " +
                           narrow(files::join(files::data_folder(), L"logs"));
  const std::wstring path = files::join(user_temp_dir(), L"ruvediradoruz-dnevnik-konzole.html");
  if (auto st = files::write_all(path, build_page(info, rows)); !st) return std::move(st).error();
  return path;
}

}  // namespace vv::log
