#pragma once
// The dialog slot in a hidden window against the test server: the slot, its
// context with the test's answers, a step, the requests the server saw and the
// toasts shown.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "kit/widget_window.h"
#include "pages/dialog_flow.h"
#include "support/update_offers.h"

namespace vv::testing_support {

using kit::testing::WidgetWindow;

// The test's answer to the next dialog shown: the first of `answers`, or open when none is left.
inline kit::DialogOutcome next_answer(std::deque<kit::DialogOutcome>& answers) {
  if (answers.empty()) return kit::dialog_open;
  const kit::DialogOutcome a = answers.front();
  answers.pop_front();
  return a;
}

// The requests the test server saw on one path, in order.
inline std::vector<nlohmann::json> requests_on(const std::string& path) {
  std::vector<nlohmann::json> out;
  for (const auto& r : test_server().control("GET", "/__test/requests"))
    if (r["path"] == path) out.push_back(r);
  return out;
}

class DialogFlow : public UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok()) << w_.error;
    ctx_ = pages::DialogContext{client_, w_.hwnd(), [this](kit::Ui&, kit::Dialog& d) {
                           shown_.push_back(d.title + "|" + d.text);
                           return next_answer(answers_);
                         }};
  }
  static void script(const std::string& method, const std::string& path, int status, const nlohmann::json& body) {
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", status}, {"body", body}});
  }
  static std::vector<nlohmann::json> requests(const std::string& path) { return requests_on(path); }
  pages::DialogEffects step() {
    pages::DialogEffects fx;
    w_.frame([&](kit::Ui& ui) { fx = pages::dialog_step(ui, slot_, ctx_); });
    return fx;
  }
  // Frames until the slot is idle (the worker's reply taken).
  pages::DialogEffects run_until_idle() {
    pages::DialogEffects fx;
    for (int i = 0; i < 600; ++i) {
      fx = step();
      if (pages::is_idle(slot_.current)) return fx;
      Sleep(20);
    }
    ADD_FAILURE() << "the slot stayed busy";
    return fx;
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(std::to_string(int(t.kind)) + " " + t.text);
    return out;
  }
  static pages::ActionCall restart() {
    return pages::ActionCall{"Ponovni zagon", "POST", "/api/devices/dev-1/reboot", "Znova zaženem napravo?",
                      "Naprava se znova zaganja.", true, false, false};
  }

  WidgetWindow w_;
  pages::DialogQueue slot_;
  pages::DialogContext ctx_;
  std::deque<kit::DialogOutcome> answers_;
  std::vector<std::string> shown_;
};

}  // namespace vv::testing_support
