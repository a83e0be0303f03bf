// The ticket pane drawn in a hidden window against the test server: a ticket
// loaded with its conversation, taken over and answered, and a failed answer
// that keeps the typed text.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kit/widget_window.h"
#include "admin/tickets_pane.h"
#include "support/page_view_test.h"

namespace vv::admin {
namespace {

using testing_support::test_server;

const nlohmann::json user = {{"permissions", {"devices.connect", "tickets.edit"}}};

class TicketView : public testing_support::PageViewTest {};

TEST_F(TicketView, TicketIsTakenOverAndAFailedReplyKeepsItsText) {
  TicketPaneState pane;
  const nlohmann::json row = {{"id", "tk-1"}, {"code", "Z-101"}, {"title", "Tiskalnik ne tiska"}, {"status", "new"}};
  const gfx::Rect area{0, 0, 700, 640};
  w_.ui().renderer.record_on = true;
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w_.frame([&](kit::Ui& ui) { (void)draw_tickets_page(ui, pane, client_, user, w_.hwnd(), area, row); });
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  };
  frames(1);
  for (int i = 0; i < 200 && !pane.ticket_detail; ++i) frames(1);
  ASSERT_TRUE(pane.ticket_detail);
  frames(1);
  click("Prevzemi");
  for (int i = 0; i < 200 && test_server().control("GET", "/__test/periphery")["ticket_changes"].empty(); ++i) frames(1);
  const nlohmann::json changes = test_server().control("GET", "/__test/periphery")["ticket_changes"];
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["body"], nlohmann::json({{"assignToMe", true}}));

  // A reply the server refuses: the typed text comes back and an error toast says why.
  test_server().control("POST", "/__test/script", {{"method", "POST"}, {"path", "/api/tickets/tk-1/comments"},
                                                   {"status", 500}, {"body", {{"title", "Napaka strežnika."}}}});
  pane.reply_text = "  Pozdravljeni  ";
  frames(1);
  click("Odgovori stranki");
  frames(1);
  EXPECT_EQ(pane.reply_text, "");
  for (int i = 0; i < 200 && pane.reply_text.empty(); ++i) frames(1);
  EXPECT_EQ(pane.reply_text, "  Pozdravljeni  ");
  bool toast = false;
  for (const kit::Toast& t : w_.ui().toasts) toast |= t.kind == kit::ToastKind::Error && t.text == "Napaka strežnika.";
  EXPECT_TRUE(toast);
  // Sent again as an internal note: trimmed, internal.
  frames(1);
  click("Interna opomba");
  for (int i = 0; i < 200 && test_server().control("GET", "/__test/periphery")["comments"].empty(); ++i) frames(1);
  const nlohmann::json comments = test_server().control("GET", "/__test/periphery")["comments"];
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0]["body"].dump(), R"({"internal":true,"text":"Pozdravljeni"})");
}

// "Računalnik" hands over the ticket's computer even when the list row has no id.
TEST_F(TicketView, TheComputerButtonOpensTheTicketsDeviceWithoutATicketId) {
  TicketPaneState pane;
  const nlohmann::json row = {{"code", "Z-102"}, {"title", "Brez številke"}, {"deviceId", "dev-7"}, {"deviceName", "Blagajna"}};
  const gfx::Rect area{0, 0, 700, 640};
  w_.ui().renderer.record_on = true;
  std::optional<nlohmann::json> opened;
  const auto frame = [&] {
    w_.frame([&](kit::Ui& ui) {
      if (std::optional<nlohmann::json> o = draw_tickets_page(ui, pane, client_, user, w_.hwnd(), area, row)) opened = o;
    });
  };
  frame();
  click("Računalnik");
  frame();
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, nlohmann::json({{"deviceId", "dev-7"}, {"deviceName", "Blagajna"}}));
}

}  // namespace
}  // namespace vv::admin
