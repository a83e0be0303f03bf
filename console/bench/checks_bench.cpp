// Findings of all twenty checks, 10,000 "KX|" lines each: reading the
// outputs into findings, building the checks report and comparing them with
// the same checks run again (every fifth title changed), in thread CPU time,
// beside the anchor of only splitting the same outputs into lines.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "checks/check_catalogue.h"
#include "checks/checks_report.h"
#include "checks/script_findings.h"

using namespace vv;

namespace {

double thread_cpu_ms() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ticks = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

constexpr int checks_run = 20;
constexpr int findings_each = 10000;
constexpr int rounds = 20;  // the thread clock ticks in ~15 ms steps: time whole rounds

// changed_every: every n-th finding gets another title (0: none).
std::vector<std::string> make_outputs(int changed_every = 0) {
  const char* levels[] = {"OK", "INFO", "OPOZ", "NAPAKA"};
  std::vector<std::string> out;
  for (int c = 0; c < checks_run; ++c) {
    std::string s;
    for (int i = 0; i < findings_each; ++i) {
      s += "KX|";
      s += levels[(i + c) % 4];
      s += changed_every && i % changed_every == 0 ? "|Storitev ne teče: Osa " : "|Storitev ne teče: Čebela ";
      s += std::to_string(i) + "|Stopped, izhodna koda 1067; ne teče tudi: RpcSs\r\n";
    }
    s += "Nekaj drugega izpisa\n";
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

int main() {
  const std::vector<std::string> outputs = make_outputs();
  const std::vector<std::string> outputs_again = make_outputs(5);
  std::vector<checks::CheckResult> again(checks::check_count);
  for (int c = 0; c < checks_run; ++c) again[c] = checks::finished_check(checks::read_script_output(outputs_again[c]));
  const checks::CheckFindings after = checks::collect_findings(again);
  std::size_t bytes = 0;
  for (const std::string& o : outputs) bytes += o.size();

  std::size_t sink = 0;
  double anchor_ms = 0, work_ms = 0, parse_ms = 0, compare_ms = 0;
  for (int r = 0; r < rounds; ++r) {
    const double a0 = thread_cpu_ms();
    // Anchor: the lines of every output copied out, nothing read in them.
    for (const std::string& o : outputs) {
      std::vector<std::string> lines;
      for (std::size_t pos = 0; pos < o.size();) {
        const std::size_t end = std::min(o.find('\n', pos), o.size());
        lines.emplace_back(o, pos, end - pos);
        pos = end + 1;
      }
      sink += lines.size();
    }
    const double a1 = thread_cpu_ms();
    std::vector<checks::CheckResult> results(checks::check_count);
    for (int c = 0; c < checks_run; ++c) results[c] = checks::finished_check(checks::read_script_output(outputs[c]));
    const double parsed = thread_cpu_ms();
    parse_ms += parsed - a1;
    const std::string report = checks::format_checks_report(results, "PC-ANA", "3. 7. 2026 09:05");
    sink += report.size();
    const double a2 = thread_cpu_ms();
    const checks::BeforeAfter cmp = checks::compare_before_after(checks::collect_findings(results), after);
    sink += cmp.fixed.size() + cmp.remaining.size() + cmp.added.size();
    const double a3 = thread_cpu_ms();
    anchor_ms += a1 - a0;
    work_ms += a2 - a1;
    compare_ms += a3 - a2;
  }
  std::printf("pregledi: %d izpisov x %d ugotovitev (%.1f MB), povprecje %d krogov, CPU niti\n", checks_run,
              findings_each, static_cast<double>(bytes) / 1e6, rounds);
  std::printf("  sidro (le razrez na vrstice): %.1f ms\n", anchor_ms / rounds);
  std::printf("  branje ugotovitev in porocilo: %.1f ms (%.2fx sidra; cilj pod 50 ms), od tega branje %.1f ms\n",
              work_ms / rounds, work_ms / anchor_ms, parse_ms / rounds);
  std::printf("  primerjava pred in po posegu: %.1f ms (%.2fx sidra)\n", compare_ms / rounds, compare_ms / anchor_ms);
  return sink == 0;
}
