// The guard scripts line by line, and the rollback array read back by a small
// PowerShell single-quote reader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "safe_change/guard_scripts.h"

namespace vv::safe_change {
namespace {

// Compares generated PowerShell scripts with their expected text line by line, and checks quoting
// by reading it back. split_lines cuts a script for the comparisons, while read_array calls
// read_quoted for each element, which in turn relies on quote_at to find the quotes. These readers
// share no code with ps_quote and rollback_array, so a round trip tests those two independently of
// the fixed expected strings. The helpers return values, so they report problems with non-fatal
// checks and carry on.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    // Cuts at the line feed alone, so a carriage return stays at the end of its line and the
    // expected text has to show it.
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // start is one past the last line feed. For "a\nb" it is 2 while the size is 3, so the
  // unfinished "b" is reported instead of silently left out.
  EXPECT_EQ(start, text.size()) << "every script ends with a line feed";
  return out;
}

// Length of a PowerShell single-quote character at text[i] (' or U+2018..U+201B), 0 if none.
std::size_t quote_at(const std::string& text, std::size_t i) {
  // An index at or past the end falls through to 0, which lets read_quoted look beyond a closing
  // quote without its own bounds check.
  if (i < text.size() && text[i] == '\'') return 1;
  // The curly quotes are three UTF-8 bytes, E2 80 98 to E2 80 9B. The casts are needed because
  // char may be signed, and 0xE2 would then compare as a negative number.
  if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
      static_cast<unsigned char>(text[i + 1]) == 0x80 && static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
      static_cast<unsigned char>(text[i + 2]) <= 0x9B)
    return 3;
  return 0;
}

// Reads one single-quoted string from text[i] as PowerShell does: it ends at a
// quote character that is not followed by another one; two in a row are one.
std::string read_quoted(const std::string& text, std::size_t& i) {
  // i must stand on the opening quote; on a normal return it stands just past the closing one,
  // where the caller goes on reading.
  std::size_t q = quote_at(text, i);
  EXPECT_GT(q, 0u) << text.substr(i);
  i += q;
  std::string value;
  while (i < text.size()) {
    if ((q = quote_at(text, i)) != 0) {
      // One quote of lookahead decides between an end and a pair. In 'it''s' the quote after "it"
      // is followed by another, so one is kept and reading goes on; the quote after "s" is
      // followed by none, so the string ends.
      const std::size_t next = quote_at(text, i + q);
      if (next == 0) {
        i += q;
        return value;
      }
      value += text.substr(i + q, next);  // the pair stands for its second character
      // The two lengths are added separately because a pair may mix a one-byte and a three-byte
      // quote.
      i += q + next;
      continue;
    }
    // Copying byte by byte keeps other multi-byte characters intact, since their bytes are
    // appended in order.
    value += text[i++];
  }
  ADD_FAILURE() << "string not closed: " << text;
  return value;
}

// "@('a',\n  'b')" back to its elements.
std::vector<std::string> read_array(const std::string& text) {
  std::vector<std::string> out;
  EXPECT_EQ(text.substr(0, 2), "@(");
  std::size_t i = 2;
  // "@()" is the empty array; without this test the loop would look for a quote at the bracket.
  if (text.substr(i) == ")") return out;
  while (i < text.size()) {
    out.push_back(read_quoted(text, i));
    // Compares the whole remainder, so text after the closing bracket is not accepted as the end
    // of the array.
    if (text.substr(i) == ")") return out;
    // The separator is four bytes: comma, line feed and two spaces. i advances by four even on a
    // mismatch, so malformed input still ends the loop.
    EXPECT_EQ(text.substr(i, 4), ",\n  ") << text.substr(i);
    i += 4;
  }
  ADD_FAILURE() << "array not closed";
  return out;
}

TEST(GuardLabel, IsEightLowerHexDigitsFromTheRandomGenerator) {
  // The small value shows that leading zeros are kept, so a label has the same length for small
  // and large numbers.
  EXPECT_EQ(guard_id_text(0x0000abcd), "0000abcd");
  EXPECT_EQ(guard_id_text(0xFFFFFFFF), "ffffffff");
  std::set<std::string> labels;
  for (int i = 0; i < 50; ++i) {
    const std::string label = guard_id();
    ASSERT_EQ(label.size(), 8u);
    EXPECT_EQ(label.find_first_not_of("0123456789abcdef"), std::string::npos) << label;
    labels.insert(label);
  }
  // Made in the same instant by one process, yet not one label twice.
  EXPECT_GT(labels.size(), 45u);
}

TEST(PsQuote, DoublesEveryQuoteCharacterPowerShellEndsAStringAt) {
  // Some literals are split after a hex escape because a following "b" would otherwise be read as
  // one more hex digit.
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"0000abcd", "'0000abcd'"},
      {"", "''"},
      {"it's", "'it''s'"},
      {"a\xE2\x80\x98" "b", "'a\xE2\x80\x98\xE2\x80\x98" "b'"},
      {"\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9B", "'\xE2\x80\x99\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B'"},
      // U+201C (a double quote) and other letters stay single.
      {"\xE2\x80\x9C" "č", "'\xE2\x80\x9C" "č'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ps_quote(c.text), c.quoted) << c.text;
    std::size_t i = 0;
    const std::string q = ps_quote(c.text);
    EXPECT_EQ(read_quoted(q, i), c.text);
    // Reading back the right value is not enough: i must also reach the end, which shows that no
    // stray text follows the closing quote.
    EXPECT_EQ(i, q.size()) << "the string ends exactly at its last quote";
  }
}

TEST(RollbackArray, ReadsBackToTheTypedLines) {
  // The cases fix the line rules: LF and CRLF both end a line, a final break adds no extra line,
  // and blank lines are kept. Empty text gives no lines, but "\n" gives one empty line. A carriage
  // return without a line feed is ordinary text, even at the very end.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"A\nB", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\n\nB\n", {"A", "", "B"}},
      {"\n", {""}},
      {"Set-X 'a' -y\r\nWrite-Output \xE2\x80\x99" "x\xE2\x80\x98; Remove-Item C:\\ #", {"Set-X 'a' -y", "Write-Output \xE2\x80\x99" "x\xE2\x80\x98; Remove-Item C:\\ #"}},
      {"keeps\r in the middle\r", {"keeps\r in the middle\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_array(rollback_array(c.text)), c.lines) << c.text;
  EXPECT_EQ(rollback_array("A\nB"), "@('A',\n  'B')");
  EXPECT_EQ(rollback_array("x\n\ny"), "@('x',\n  '',\n  'y')");
  EXPECT_EQ(rollback_array("A\r\nB"), rollback_array("A\nB"));
}

// A PowerShell expression, not a finished path: it is pasted into the expected lines, and the
// script evaluates it where it runs.
const std::string folder = "Join-Path $env:ProgramData 'VelostranVuvi\\safe'";

TEST(GuardSetupScript, IsTheHardenedArmingScriptLineByLine) {
  // The inputs mix both placeholder spellings, both line endings and quotes, so one script shows
  // that {{id}} is replaced in both texts while {id} stays.
  const std::string script = guard_setup_script("0000abcd", 2, "netsh a {{id}} {id}\r\nRestart-Service x", "undo 'it'\nsecond {{id}}\n");
  // The order of these lines matters. Folder access is narrowed before the rollback file is
  // written, because the task runs that file as SYSTEM. The task is registered while the
  // preference is still Stop, so a cmdlet error during arming ends the script before the change,
  // which comes last.
  const std::vector<std::string> want = {
      "$ErrorActionPreference = 'Stop'",
      "$id = '0000abcd'",
      "$name = \"KXSafe-$id\"",
      "$dir = " + folder,
      "New-Item -ItemType Directory -Force -Path $dir | Out-Null",
      "foreach ($p in @((Split-Path $dir -Parent), $dir)) {",
      "  if ((Get-Item -LiteralPath $p -Force).Attributes -band [IO.FileAttributes]::ReparsePoint) { throw \"Mapa $p je preusmerjena drugam; varovalka ni nastavljena.\" }",
      "  $acl = New-Object System.Security.AccessControl.DirectorySecurity",
      "  $acl.SetAccessRuleProtection($true, $false)",
      "  foreach ($sid in @('S-1-5-18', 'S-1-5-32-544')) { $acl.AddAccessRule((New-Object System.Security.AccessControl.FileSystemAccessRule((New-Object System.Security.Principal.SecurityIdentifier $sid), 'FullControl', 'ContainerInherit, ObjectInherit', 'None', 'Allow'))) }",
      "  $acl.SetOwner((New-Object System.Security.Principal.SecurityIdentifier 'S-1-5-32-544'))",
      "  Set-Acl -LiteralPath $p -AclObject $acl",
      "}",
      "$rb = Join-Path $dir \"$id.ps1\"",
      "$log = Join-Path $dir \"$id.log\"",
      "if (Test-Path -LiteralPath $rb) { Remove-Item -LiteralPath $rb -Force }",
      "$body = @(",
      "  '$ErrorActionPreference = ''Continue''',",
      "  ('Start-Transcript -Path ' + \"'\" + $log + \"'\" + ' -Force | Out-Null'),",
      "  'Write-Output (\"Povrnitev se je začela: \" + (Get-Date))',",
      "  'try {'",
      ") + @('undo ''it''',",
      "  'second 0000abcd') + @(",
      "  '} catch { Write-Output (\"NAPAKA: \" + $_) }',",
      "  ('Unregister-ScheduledTask -TaskName ' + \"'\" + $name + \"'\" + ' -Confirm:$false -ErrorAction SilentlyContinue'),",
      "  'Write-Output (\"Povrnitev je končana: \" + (Get-Date))',",
      "  'Stop-Transcript | Out-Null'",
      ")",
      "Set-Content -Path $rb -Value $body -Encoding UTF8",
      "$action = New-ScheduledTaskAction -Execute 'powershell.exe' -Argument ('-NoProfile -NonInteractive -WindowStyle Hidden -ExecutionPolicy Bypass -File \"' + $rb + '\"')",
      "$at = (Get-Date).AddMinutes(2)",
      "$trigger = New-ScheduledTaskTrigger -Once -At $at",
      "$principal = New-ScheduledTaskPrincipal -UserId 'SYSTEM' -LogonType ServiceAccount -RunLevel Highest",
      "$settings = New-ScheduledTaskSettingsSet -StartWhenAvailable -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries -ExecutionTimeLimit (New-TimeSpan -Minutes 10)",
      "Register-ScheduledTask -TaskName $name -Action $action -Trigger $trigger -Principal $principal -Settings $settings -Force | Out-Null",
      "Write-Output (\"VAROVALKA PRIPRAVLJENA 0000abcd: sama se povrne ob \" + $at.ToString('HH:mm:ss'))",
      "$ErrorActionPreference = 'Continue'",
      "# ---- sprememba ----",
      // The change as typed: not quoted, not trimmed, "{{id}}" only replaced.
      "netsh a 0000abcd {id}\r",
      "Restart-Service x",
  };
  EXPECT_EQ(split_lines(script), want);
  // The line feeds on both sides make this match a complete line, so the minutes argument is shown
  // to reach the script with nothing around it.
  EXPECT_NE(guard_setup_script("0000abcd", 60, "c", "r").find("\n$at = (Get-Date).AddMinutes(60)\n"), std::string::npos);
}

TEST(GuardSetupScript, RollbackArrayDecodesToTheRollbackText) {
  const std::string rollback = "netsh interface ip set address \"Ethernet\" dhcp\r\n\r\nWrite-Output 'konec \xE2\x80\x99 ok'\r\n";
  const std::string script = guard_setup_script("12345678", 5, "x", rollback);
  const std::string head = ") + ", tail = " + @(\n";
  // The search includes the preceding line feed so that head matches only at a line start. Adding
  // 1 skips that line feed and head.size() skips ") + ", leaving from on the "@(" that read_array
  // expects.
  const std::size_t from = script.find("\n" + head) + 1 + head.size();
  // The opening ") + @('" line cannot match tail, which needs a line feed right after the bracket,
  // so this finds the join after the array.
  const std::size_t to = script.find(tail, from);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(read_array(script.substr(from, to - from)),
            (std::vector<std::string>{"netsh interface ip set address \"Ethernet\" dhcp", "",
                                      "Write-Output 'konec \xE2\x80\x99 ok'"}));
}

TEST(GuardScripts, KeepRollBackNowAndListLineByLine) {
  // The task is unregistered before its .ps1 is removed, so the file does not vanish under a task
  // that could still start. The log is printed in both branches, since it exists only if a
  // rollback has run.
  EXPECT_EQ(split_lines(guard_confirm_script("0000abcd")),
            (std::vector<std::string>{
                "$id = '0000abcd'",
                "$name = \"KXSafe-$id\"",
                "$dir = " + folder,
                "$t = Get-ScheduledTask -TaskName $name -ErrorAction SilentlyContinue",
                "if ($t) {",
                "  Unregister-ScheduledTask -TaskName $name -Confirm:$false",
                "  Remove-Item -Path (Join-Path $dir \"$id.ps1\") -Force -ErrorAction SilentlyContinue",
                "  Write-Output \"POTRJENO: sprememba ostane, varovalka je odstranjena.\"",
                "} else {",
                "  Write-Output \"VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\"",
                "}",
                "if (Test-Path (Join-Path $dir \"$id.log\")) { Write-Output \"--- dnevnik povrnitve ---\"; Get-Content (Join-Path $dir \"$id.log\") -Tail 20 }",
            }));
  // The rollback body unregisters its own task near its end, so the task's disappearance is the
  // sign to stop waiting. The loop gives up after 40 waits of 500 ms, about 20 s, and then shows
  // whatever log there is.
  EXPECT_EQ(split_lines(guard_trigger_script("0000abcd")),
            (std::vector<std::string>{
                "$id = '0000abcd'",
                "$name = \"KXSafe-$id\"",
                "$t = Get-ScheduledTask -TaskName $name -ErrorAction SilentlyContinue",
                "if (-not $t) { Write-Output \"VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\"; exit 0 }",
                "Start-ScheduledTask -TaskName $name",
                "for ($i = 0; $i -lt 40; $i++) {",
                "  Start-Sleep -Milliseconds 500",
                "  if (-not (Get-ScheduledTask -TaskName $name -ErrorAction SilentlyContinue)) { break }",
                "}",
                "$log = Join-Path (" + folder + ") \"$id.log\"",
                "if (Test-Path $log) { Get-Content $log -Tail 30 } else { Write-Output \"Povrnitev teče, dnevnika še ni.\" }",
            }));
  // Takes no label and finds guards by the KXSafe- prefix that the setup script gives its task
  // names. The @(...) wrapper makes Count work for no task or a single one. Logs are listed apart
  // from tasks because they remain after a task is gone.
  EXPECT_EQ(split_lines(guard_list_script()),
            (std::vector<std::string>{
                "$t = @(Get-ScheduledTask -TaskName 'KXSafe-*' -ErrorAction SilentlyContinue)",
                "if ($t.Count -eq 0) { Write-Output \"Ni odprtih varovalk.\" }",
                "foreach ($x in $t) {",
                "  $i = Get-ScheduledTaskInfo -TaskName $x.TaskName",
                "  Write-Output ($x.TaskName + \" | povrnitev ob \" + $i.NextRunTime.ToString('HH:mm:ss') + \" | stanje \" + $x.State)",
                "}",
                "$d = " + folder,
                "if (Test-Path $d) { Get-ChildItem $d -Filter *.log | Sort-Object LastWriteTime -Descending | Select-Object -First 3 | ForEach-Object { Write-Output (\"dnevnik \" + $_.Name + \" (\" + $_.LastWriteTime.ToString('dd.MM. HH:mm:ss') + \")\") } }",
            }));
  // Counts the backslash as one character: 9 for Join-Path, 16 for the variable, 20 for the quoted
  // part and 2 spaces make 47.
  EXPECT_EQ(folder.size(), 47u);
}

}  // namespace
}  // namespace vv::safe_change
