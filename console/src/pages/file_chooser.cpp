/*
 * Asks the user for files and returns full paths, trying three sources in order: an installed
 * hook, the test hooks' file list, then the system dialog, which is skipped when the test hooks
 * say hidden. The system dialog fills one buffer with NUL-separated text, which is then split into
 * paths. The hook is shared by the whole process behind one mutex.
 */
#include "pages/file_chooser.h"

#include <commdlg.h>

#include <mutex>

#include "hooks/test_hooks.h"

namespace vv::pages {
namespace {

std::mutex hook_lock;
FileChooserHook& hook() {
  static FileChooserHook h;
  return h;
}

// Shared by the whole selection, folder and names together; a selection that does not fit makes
// the dialog call fail, which reads as nothing chosen.
constexpr std::size_t result_chars = 32768;

}  // namespace

void set_file_chooser_for_tests(FileChooserHook h) {
  std::lock_guard<std::mutex> lock(hook_lock);
  hook() = std::move(h);
}

std::vector<std::wstring> split_dialog_result(const wchar_t* buffer, std::size_t size) {
  std::vector<std::wstring> parts;
  std::size_t i = 0;
  while (i < size && buffer[i] != L'\0') {
    std::size_t end = i;
    while (end < size && buffer[end] != L'\0') ++end;
    parts.emplace_back(buffer + i, end - i);
    i = end + 1;
  }
  if (parts.size() <= 1) return parts;
  std::wstring folder = parts.front();
  // A drive root ends in a backslash already.
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  std::vector<std::wstring> out;
  for (std::size_t k = 1; k < parts.size(); ++k) out.push_back(folder + L"\\" + parts[k]);
  return out;
}

std::vector<std::wstring> open_files_dialog(HWND owner, std::wstring_view title, const FileFilter& filter) {
  {
    std::lock_guard<std::mutex> lock(hook_lock);
    // The hook runs with the lock held, so it must not install another hook itself.
    if (hook()) return hook()(title, filter);
  }
  const auto test = hooks::test_hooks();
  if (test->test_files) {
    const std::wstring& files = *test->test_files;
    std::vector<std::wstring> out;
    std::size_t start = 0;
    while (start <= files.size()) {
      std::size_t bar = files.find(L'|', start);
      if (bar == std::wstring::npos) bar = files.size();
      // Empty pieces are skipped: "a||b" gives a and b.
      if (bar > start) out.push_back(files.substr(start, bar - start));
      start = bar + 1;
    }
    return out;
  }
  if (test->hidden) return {};
  // The dialog expects name, NUL, pattern, NUL and one more NUL that ends the list.
  std::wstring filter_text;
  filter_text.append(filter.name).push_back(L'\0');
  filter_text.append(filter.pattern).push_back(L'\0');
  filter_text.push_back(L'\0');
  const std::wstring title_text(title);
  std::vector<wchar_t> buffer(result_chars, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.name.empty() && filter.pattern.empty() ? nullptr : filter_text.c_str();
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = title_text.c_str();
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return {};
  return split_dialog_result(buffer.data(), buffer.size());
}

}  // namespace vv::pages
