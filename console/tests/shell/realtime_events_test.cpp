// What a realtime event asks of the main window.
#include <gtest/gtest.h>

#include <chrono>

#include "shell/realtime_events.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

// Type names are compared with their case, so "deviceoffline" is not a list reload. A type that is
// not a string, or an event that is not an object, falls back to Other instead of throwing.
TEST(RealtimeEvents, ReadsEachKind) {
  const json me = "u-7";
  struct Case {
    json event;
    EventKind kind;
  } cases[] = {
      {{{"type", "DeviceOffline"}}, EventKind::ListReload},
      {{{"type", "SessionEnded"}}, EventKind::ListReload},
      {{{"type", "deviceoffline"}}, EventKind::Other},
      {{{"type", 5}}, EventKind::Other},
      {{{"type", "Notification"}, {"payload", {{"read", true}}}}, EventKind::Notification},
      {{{"type", "WindowsInstallationRequested"}}, EventKind::InstallationRequested},
      {{{"type", "WindowsInstallationLive"}}, EventKind::InstallationChanged},
      {json::array(), EventKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(read_realtime_event(c.event, me).kind, c.kind) << c.event.dump();
  EXPECT_EQ(read_realtime_event(json{{"type", 5}}, me).name, "");
}

TEST(RealtimeEvents, MetricsSampleAndItsDevice) {
  // The 2048 of netRx comes out as 2, a division by 1024, while cpu is kept as it is. Slots 1 and
  // 3 stay 0 because the payload holds no usable number for them: one key is absent and "x" is
  // text.
  const RealtimeEvent e = read_realtime_event(
      json{{"type", "DeviceMetrics"}, {"deviceId", "DEV-1"}, {"payload", {{"cpu", 12.5}, {"netRx", 2048}, {"gpu", "x"}}}},
      nullptr);
  EXPECT_EQ(e.kind, EventKind::Metrics);
  EXPECT_FLOAT_EQ(e.sample[0], 12.5f);
  EXPECT_FLOAT_EQ(e.sample[1], 0);
  EXPECT_FLOAT_EQ(e.sample[2], 2);
  EXPECT_FLOAT_EQ(e.sample[3], 0);
  // Device ids match whatever their case, "DEV-1" against "dev-1". With no device chosen the
  // sample belongs to none.
  EXPECT_TRUE(metrics_for_device(e, std::string("dev-1")));
  EXPECT_FALSE(metrics_for_device(e, std::string("dev-2")));
  EXPECT_FALSE(metrics_for_device(e, std::nullopt));
}

TEST(RealtimeEvents, RegisteredComputersAwaitingApproval) {
  struct Case {
    json payload;
    bool awaiting;
    const char* toast;
  } cases[] = {
      {{{"isDisabled", true}, {"tags", {"AWAITING-APPROVAL"}}, {"displayName", ""}, {"hostname", "pc-9"}}, true,
       "Nov računalnik čaka odobritev: pc-9"},
      {{{"isDisabled", true}, {"tags", {"awaiting-approval"}}, {"customerName", "Kmetija"}}, true,
       "Nov računalnik čaka odobritev: Nov računalnik (stranka Kmetija)"},
      {{{"tags", {"awaiting-approval"}}, {"displayName", "A"}}, false, ""},
      {{{"isDisabled", true}, {"tags", {"other"}}}, false, ""},
      {{{"isDisabled", "true"}, {"tags", {"awaiting-approval"}}}, false, ""},
  };
  for (const Case& c : cases) {
    const RealtimeEvent e = read_realtime_event(json{{"type", "DeviceRegistered"}, {"payload", c.payload}}, nullptr);
    EXPECT_EQ(e.kind, EventKind::Registered);
    EXPECT_EQ(e.awaiting_approval, c.awaiting) << c.payload.dump();
    if (c.awaiting) {
      EXPECT_EQ(awaiting_approval_toast(e), c.toast);
    }
  }
}

TEST(RealtimeEvents, JoinRequestsOnlyForThisTechnician) {
  const json payload = {{"holderId", 7}, {"requesterName", "Ana"}, {"deviceName", "PC"}, {"id", "jr-1"}};
  struct Case {
    json holder, user;
    bool mine;
  } cases[] = {{7, 7, true}, {7, "7", false}, {8, 7, false}, {nullptr, nullptr, false}, {7, nullptr, false}};
  // The holder must equal the user in type as well as value, so 7 and "7" differ. Two nulls do not
  // match either; otherwise a console without a known user would be asked about requests that have
  // no holder.
  for (const Case& c : cases) {
    json p = payload;
    p["holderId"] = c.holder;
    const RealtimeEvent e = read_realtime_event(json{{"type", "JoinRequested"}, {"payload", p}}, c.user);
    EXPECT_EQ(e.for_me, c.mine) << c.holder.dump() << " " << c.user.dump();
  }
  // A missing holderId is a separate case from a null one, and it must not match a null user.
  json no_holder = payload;
  no_holder.erase("holderId");
  EXPECT_FALSE(read_realtime_event(json{{"type", "JoinRequested"}, {"payload", no_holder}}, nullptr).for_me);
  const RealtimeEvent e = read_realtime_event(json{{"type", "JoinRequested"}, {"payload", payload}}, 7);
  EXPECT_EQ(e.request_id, "jr-1");
  EXPECT_EQ(join_question_text(e), "Ana se želi povezati na PC, kjer si povezan(-a) ti. Dovolim?");
}

TEST(RealtimeEvents, ListReloadsWaitThreeSeconds) {
  using namespace std::chrono;
  const steady_clock::time_point t0 = steady_clock::now();
  bool due = false;
  // The last reload lies 100 seconds back, so the gap has already passed for the first event.
  steady_clock::time_point stamp = t0 - seconds(100);
  // Five events within one second: the first frame reloads, the rest wait for the gap.
  int reloads = 0;
  for (int i = 0; i < 5; ++i) {
    due = true;
    // A reload that is taken clears the flag and moves the stamp to the given time. At i = 0 that
    // sets the stamp to t0; the events at 200 to 800 ms raise the flag again but fall inside the
    // gap, so the sum stays 1 and the flag stays up.
    reloads += take_list_reload(due, stamp, t0 + milliseconds(200 * i));
  }
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(due);
  // The limit is inclusive: 2999 ms after the stamp is too early, exactly 3 seconds is enough.
  EXPECT_FALSE(take_list_reload(due, stamp, t0 + milliseconds(2999)));
  EXPECT_TRUE(take_list_reload(due, stamp, t0 + seconds(3)));
  EXPECT_FALSE(take_list_reload(due, stamp, t0 + seconds(10)));  // nothing asked meanwhile
  // A stamp in the future has not passed.
  due = true;
  stamp = t0 + seconds(60);
  EXPECT_FALSE(take_list_reload(due, stamp, t0 + seconds(30)));
  // Asking for a reload at once overrides even the stamp 60 seconds ahead, so the very same moment
  // t0 already yields one.
  reload_at_once(due, stamp, t0);
  EXPECT_TRUE(take_list_reload(due, stamp, t0));
}

}  // namespace
}  // namespace vv::shell
