#pragma once
// The standard open-file dialog of the main window's file actions, behind a
// seam: the system's modal dialog cannot be scripted, so tests fill it.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vv::pages {

// The filter: one display name and one pattern.
struct FileFilter {
  std::wstring_view name;
  std::wstring_view pattern;
};

// The chosen files' full paths; empty when cancelled, on failure, or under
// KX_HIDDEN (no dialog is shown then). The test hook KX_TEST_FILES (paths
// separated by "|") answers in place of the dialog.
std::vector<std::wstring> open_files_dialog(HWND owner, std::wstring_view title, const FileFilter& filter);

// The paths of the dialog's result buffer: one full path, or a folder
// followed by names (several files), each NUL-terminated, then an empty one.
std::vector<std::wstring> split_dialog_result(const wchar_t* buffer, std::size_t size);

using FileChooserHook = std::function<std::vector<std::wstring>(std::wstring_view title, const FileFilter& filter)>;
void set_file_chooser_for_tests(FileChooserHook hook);

}  // namespace vv::pages
