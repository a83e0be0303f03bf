#include "pages/process_launcher.h"

#include <windows.h>

#include "base/process_launch.h"
#include "base/utf.h"
#include "log/log.h"

namespace vv::pages {

bool launch_program(const std::wstring& program, const std::vector<std::wstring>& args) {
  if (program.empty()) return false;
  // Only the program: an address may carry a one-time sign-in link.
  log::write(log::Level::Info, "zagon", "program: " + narrow(program.substr(program.find_last_of(L"\\/") + 1)));
  return launch_process(program, args);
}

bool open_with_default_program(const std::wstring& target) {
  return launch_program(system_program(L"rundll32.exe"), {L"url.dll,FileProtocolHandler", target});
}

}  // namespace vv::pages
