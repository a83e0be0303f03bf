// The file name the screenshot save dialog proposes, and the save itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <dlgs.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "remote/screenshot_saver.h"
#include "support/temp_dir.h"

namespace vv::remote {
namespace {

TEST(ScreenshotName, ProposedNameNeverEndsInHalfACharacter) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string stamp = "20260305-090712";
  // "VelostranVuvi-" takes the first 14 units, so the device's n-th unit is unit 14 + n.
  struct Case {
    std::string device;
    std::size_t units;
    std::string ends;
  } cases[] = {
      {"Ra\xC4\x8Dunalnik \xC5\xA0kofja", 51, "alnik \xC5\xA0kofja-20260305-090712.png"},
      {std::string(985, 'a') + emoji, 999, "aaa"},              // the pair would straddle the cut
      {std::string(984, 'a') + emoji, 1000, "aa" + emoji},      // the pair ends at the cut
      {std::string(983, 'a') + emoji + "bc", 1000, "a" + emoji + "b"},
  };
  for (const auto& c : cases) {
    const std::wstring name = proposed_screenshot_name(c.device, stamp);
    EXPECT_EQ(name.size(), c.units) << c.device.size();
    const std::string text = narrow(name);
    EXPECT_TRUE(text.ends_with(c.ends)) << text.substr(text.size() - std::min<std::size_t>(text.size(), 20));
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "half a character became U+FFFD";
  }
}

// Saves a small picture as the technician would, naming the file in the
// dialog: 0 when the PNG is there, 1 when it is not, 2 without a dialog.
int save_through_dialog(const std::wstring& path) {
  BgrxPicture picture{std::vector<std::uint8_t>(2 * 2 * 4, 0x80), 2, 2};
  std::thread saver([&] { save_screenshot_thread("PC", std::move(picture), nullptr); });
  HWND dialog = nullptr;
  for (int i = 0; i < 800 && !dialog; ++i) {
    dialog = FindWindowW(nullptr, L"Slika zaslona");
    if (!dialog) Sleep(25);
  }
  if (!dialog) std::exit(2);  // the saver still waits in its dialog
  SetDlgItemTextW(dialog, cmb13, path.c_str());
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  saver.join();
  auto bytes = files::read_all(path);
  return bytes && bytes->starts_with("\x89PNG\r\n\x1A\n") ? 0 : 1;
}

// In a process of its own, where no other thread keeps a COM apartment open
// (as after the session's connection has ended): the save still writes the PNG.
TEST(ScreenshotSaver, WritesThePngOnItsOwnThreadWithNoOtherApartmentInTheProcess) {
  const std::wstring dir = testing_support::make_temp_dir(L"screenshot");
  const std::wstring path = dir + L"\\zaslon.png";
  EXPECT_EXIT(std::exit(save_through_dialog(path)), ::testing::ExitedWithCode(0), "");
  testing_support::remove_tree(dir);
}

}  // namespace
}  // namespace vv::remote
