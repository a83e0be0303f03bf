#include <gtest/gtest.h>

#include <map>

#include "api/api.h"
#include "support/test_server.h"
#include "support/checked.h"

namespace vv::api {
namespace {

const std::string kHost(default_server_host);
const std::string kBase = "https://" + kHost + ":8443";
const std::string kAlt = "https://" + kHost + ":443";

SendOutcome outcome(char c) {
  SendOutcome o;
  if (c == 'R') o.kind = SendOutcome::Reply;
  else if (c == 'E') o.kind = SendOutcome::HttpError;
  else o.kind = SendOutcome::TransportFailure, o.failure.kind = c == 'U' ? FailureKind::Connection : FailureKind::Other;
  return o;
}

// R reply, E HTTP error, U unreachable, O other failure; bases: b base, a alternative, w web fall-back.
TEST(Failover, FollowsTheStateMachineStepByStep) {
  struct Step { int advance_s; std::map<char, char> answers; std::string tried; char result_of; };
  const Step steps[] = {
      {0, {{'b', 'R'}}, "b", 'b'},
      {0, {{'b', 'U'}, {'a', 'E'}}, "ba", 'a'},                  // alternative answers 500: preferred
      {10, {{'a', 'R'}}, "a", 'a'},                             // preferred: alternative only
      {0, {{'a', 'U'}, {'w', 'E'}}, "aw", 'w'},                 // preferred and unreachable: web, no base
      {291, {{'b', 'O'}}, "b", 'b'},                            // preference over after 300 s; a time-out is an answer
      {0, {{'b', 'U'}, {'a', 'U'}, {'w', 'R'}}, "baw", 'w'},    // web fall-back sets its deadline
      {299, {{'w', 'U'}}, "w", 'w'},                            // still within 300 s
      {1, {{'b', 'U'}, {'a', 'U'}, {'w', 'E'}}, "baw", 'w'},    // lapsed; a 404 does not set it again
      {0, {{'b', 'U'}, {'a', 'U'}, {'w', 'R'}}, "baw", 'w'},
  };
  auto client = testing_support::checked(connect(kBase));
  Instant now{};
  client->now = [&] { return now; };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    now += std::chrono::seconds(steps[i].advance_s);
    std::string tried;
    SendOutcome out = run_failover(client, [&](const std::string& base) {
      const char which = base == kBase ? 'b' : base == kAlt ? 'a' : base == web_fallback_base ? 'w' : '?';
      tried.push_back(which);
      return outcome(steps[i].answers.count(which) ? steps[i].answers.at(which) : 'U');
    });
    EXPECT_EQ(tried, steps[i].tried) << "step " << i;
    EXPECT_EQ(out.kind, outcome(steps[i].answers.at(steps[i].result_of)).kind) << "step " << i;
  }
}

TEST(Failover, OtherServersAndPort443HaveNoAlternative) {
  for (const std::string& base : {std::string("https://drug.example.com:8443"), "https://" + kHost}) {
    auto client = testing_support::checked(connect(base));
    std::string tried;
    run_failover(client, [&](const std::string& b) {
      tried += b == base ? "b" : b == web_fallback_base ? "w" : "?";
      return outcome('U');
    });
    EXPECT_EQ(tried, base == "https://" + kHost ? "bw" : "b") << base;
  }
}

TEST(Failover, EveryStepFollowsTheSameDeadlines) {
  auto client = testing_support::checked(connect(kBase));
  Instant now{};
  client->now = [&] { return now; };
  const auto which = [](const std::string& base) {
    return base == kBase ? 'b' : base == kAlt ? 'a' : base == web_fallback_base ? 'w' : '?';
  };
  // A request finds only the alternative: the next step of any kind starts there.
  run_failover(client, [&](const std::string& base) { return outcome(which(base) == 'a' ? 'R' : 'U'); });
  std::string tried;
  follow_failover(client, [&](const std::string& base) {
    tried.push_back(which(base));
    return Reach::Answered;
  });
  EXPECT_EQ(tried, "a");
  // An answer that is an error is no reason to move on.
  now += std::chrono::seconds(301);
  tried.clear();
  follow_failover(client, [&](const std::string& base) {
    tried.push_back(which(base));
    return Reach::Refused;
  });
  EXPECT_EQ(tried, "b");
  // The preference expires; a step that reaches only the alternative sets it again.
  tried.clear();
  follow_failover(client, [&](const std::string& base) {
    tried.push_back(which(base));
    return which(base) == 'a' ? Reach::Answered : Reach::Unreachable;
  });
  EXPECT_EQ(tried, "ba");
  std::string rest;
  run_failover(client, [&](const std::string& base) {
    rest.push_back(which(base));
    return outcome('R');
  });
  EXPECT_EQ(rest, "a");
  // Without a client there is nothing to connect to, and no crash.
  auto none = open_websocket(nullptr, "/ws/echo", std::nullopt);
  ASSERT_FALSE(none.ok());
}

TEST(AddressRace, PicksTheListenerThatAnswersAndRemembersIt) {
  const auto& srv = testing_support::test_server();
  ASSERT_NE(srv.port, 0);
  auto refusing = testing_support::checked(net::parse_sockaddr("127.0.0.2:" + std::to_string(srv.closed_port())));
  auto open = testing_support::checked(net::parse_sockaddr("127.0.0.1:" + std::to_string(srv.port)));
  const net::RaceOrder first = net::order_by_race("race.test:1", {refusing, open});
  EXPECT_EQ(first.end, net::RaceEnd::Won);
  ASSERT_EQ(first.addresses.size(), 2u);
  EXPECT_EQ(first.addresses[0], open);
  EXPECT_EQ(first.addresses[1], refusing);
  // The winner is remembered: no second race.
  const net::RaceOrder again = net::order_by_race("race.test:1", {refusing, open});
  EXPECT_EQ(again.end, net::RaceEnd::Remembered);
  ASSERT_EQ(again.addresses.size(), 2u);
  EXPECT_EQ(again.addresses[0], open);

  // Every probe refused: the race ends when the last one answers, not after the 7 s wait,
  // and keeps the order it was given.
  auto closed2 = testing_support::checked(net::parse_sockaddr("127.0.0.1:" + std::to_string(srv.closed_port())));
  const net::RaceOrder none = net::order_by_race("race.test:2", {refusing, closed2});
  EXPECT_EQ(none.end, net::RaceEnd::NoneConnected);
  ASSERT_EQ(none.addresses.size(), 2u);
  EXPECT_EQ(none.addresses[0], refusing);
  EXPECT_EQ(none.addresses[1], closed2);
  // Nothing won, so nothing is remembered.
  EXPECT_NE(net::order_by_race("race.test:2", {refusing, closed2}).end, net::RaceEnd::Remembered);
}

TEST(AddressRace, OneAddressNeedsNoRace) {
  auto one = net::resolve_server_address("127.0.0.1:1");
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one.value()[0].text(), "127.0.0.1:1");
  auto lan = net::resolve_server_address(kHost + ":8443");  // the placeholder name does not resolve
  ASSERT_TRUE(lan.ok());
  ASSERT_EQ(lan->size(), 1u);
  EXPECT_EQ(lan.value()[0].text(), std::string(default_server_lan_address) + ":8443");
}

}  // namespace
}  // namespace vv::api
