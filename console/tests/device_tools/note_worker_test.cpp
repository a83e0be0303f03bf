// A tool's note save through a window: the text cut on its way, the answer
// taken in a later frame and shown as a toast, a second save replacing the first.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device_tools/note_save.h"
#include "kit/widget_window.h"
#include "support/signed_in_server_test.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

class NoteWorkerTest : public testing_support::SignedInServerTest {
 protected:
  // Frames until the slot's answer has been taken (at most 5 s).
  void until_taken(NoteSave& slot) {
    for (int i = 0; i < 500 && slot.busy(); ++i) {
      w_.frame([&](kit::Ui& ui) { poll_save_note(ui, slot); });
      if (slot.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(slot.busy());
  }
  std::vector<std::string> posted() const {
    std::vector<std::string> out;
    for (const json& r : requests())
      if (r["method"] == "POST") out.push_back(json::parse(r["body"].get<std::string>())["text"].get<std::string>());
    return out;
  }
  kit::testing::WidgetWindow w_;
};

TEST_F(NoteWorkerTest, ALongTextArrivesCutAndTheToastSaysSaved) {
  ASSERT_TRUE(w_.ok()) << w_.error;
  NoteSave slot;
  w_.frame([&](kit::Ui& ui) { start_save_note(ui, slot, w_.hwnd(), client, "dev-a1", std::string(7901, 'a')); });
  until_taken(slot);
  EXPECT_EQ(posted(), std::vector<std::string>{std::string(7900, 'a') + "\n\xE2\x80\xA6 (skrajšano)"});
  ASSERT_FALSE(w_.ui().toasts.empty());
  EXPECT_EQ(w_.ui().toasts.back().text, "Shranjeno med opombe naprave.");
  EXPECT_EQ(w_.ui().toasts.back().kind, kit::ToastKind::Success);
}

TEST_F(NoteWorkerTest, ARefusedSaveShowsTheErrorToast) {
  ASSERT_TRUE(w_.ok()) << w_.error;
  script_reply("POST", "/api/devices/dev-a1/notes", 403, {{"title", "Ni dovoljenja."}});
  NoteSave slot;
  w_.frame([&](kit::Ui& ui) { start_save_note(ui, slot, w_.hwnd(), client, "dev-a1", "kratko"); });
  until_taken(slot);
  ASSERT_FALSE(w_.ui().toasts.empty());
  EXPECT_TRUE(w_.ui().toasts.back().text.starts_with("Opombe ni bilo mogoče shraniti: ")) << w_.ui().toasts.back().text;
  EXPECT_EQ(w_.ui().toasts.back().kind, kit::ToastKind::Error);
}

}  // namespace
}  // namespace vv::device_tools
