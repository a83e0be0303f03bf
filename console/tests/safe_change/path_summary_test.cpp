// The path check's reply in one line.
#include <gtest/gtest.h>

#include "safe_change/safe_machine.h"

namespace vv::safe_change {
namespace {

using json = nlohmann::json;
using checks::FindingLevel;

TEST(PathSummary, FailuresFirstThenNothingThenWarnings) {
  const struct {
    api::ApiResult reply;
    FindingLevel level;
    const char* text;
  } cases[] = {
      {json{{"output", "KX|NAPAKA|DNS|ni odgovora\nKX|OK|TCP|443 odprt\nKX|NAPAKA|TLS|potrdilo\n"}},
       FindingLevel::Napaka, "NE DELUJE – DNS, TLS"},
      // A failure whose line names no title still fails the path.
      {json{{"output", "KX|NAPAKA||ni odgovora\n"}}, FindingLevel::Napaka, "NE DELUJE – "},
      {json{{"output", "KX|NAPAKA\nKX|OK|TCP|443 odprt\nKX|NAPAKA|TLS|potrdilo\n"}}, FindingLevel::Napaka,
       "NE DELUJE – , TLS"},
      {json{{"output", ""}}, FindingLevel::Napaka, "pregled ni vrnil ugotovitev"},
      {json{{"exitCode", 0}}, FindingLevel::Napaka, "pregled ni vrnil ugotovitev"},
      {json::array(), FindingLevel::Napaka, "pregled ni vrnil ugotovitev"},
      {json{{"output", "KX|OPOZ|Ura|zamik 90 s\nKX|OPOZ|Proxy|nastavljen\nKX|OK|TLS|v redu\n"}}, FindingLevel::Opoz,
       "deluje, 2 opozoril (glejte zavihek Pregledi)"},
      {json{{"output", "KX|OK|DNS|v redu\nKX|INFO|Prehod|10.0.0.1\n"}}, FindingLevel::Ok, "deluje (DNS, TCP in TLS)"},
      // Output without any KX line still is a finding ("Drugi izpis"), so the path counts as working.
      {json{{"output", "kar nekaj\n"}}, FindingLevel::Ok, "deluje (DNS, TCP in TLS)"},
      {make_error("Naprava ni odgovorila."), FindingLevel::Napaka, "Pot ni preverjena: Naprava ni odgovorila."},
  };
  for (const auto& c : cases) {
    const PathResult r = path_check_summary(c.reply);
    EXPECT_EQ(r.level, c.level) << c.text;
    EXPECT_EQ(r.text, c.text);
  }
}

}  // namespace
}  // namespace vv::safe_change
