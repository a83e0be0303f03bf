// The four guard scripts. Each line is written out whole, so a reader can hold
// it against what the device runs; every script ends with a line feed.
//
// Sections: quoting; arming; keep, roll back now, list.
#include "safe_change/guard_scripts.h"

#include <initializer_list>

#include "checks/script_findings.h"

namespace vv::safe_change {
namespace {

// The last part gets a line feed too, so more text can be appended directly. The views may point
// at temporary strings built in the caller's list; those live until the call returns, so the text
// is copied here and no view is kept.
std::string lines(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view line : parts) {
    out += line;
    out += '\n';
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// ---- quoting ----

std::string ps_quote(std::string_view text) { return "'" + checks::quote_powershell(text) + "'"; }

// Turns "a\r\nb" into @('a', 'b'), one element per line. A final line feed adds no element, while
// a blank line in the middle stays as ''. An empty text gives @(), which adds nothing when the
// set-up script joins it to the other parts.
std::string rollback_array(std::string_view rollback) {
  std::string out = "@(";
  bool first = true;
  while (!rollback.empty()) {
    const std::size_t end = rollback.find('\n');
    std::string_view line = rollback.substr(0, end);
    rollback = end == std::string_view::npos ? std::string_view{} : rollback.substr(end + 1);
    // A carriage return is dropped as part of a line ending; one at the very end of the text, with
    // no line feed behind it, is kept.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out += ",\n  ";
    first = false;
    out += ps_quote(line);
  }
  return out + ")";
}

// ---- arming ----

std::string guard_setup_script(std::string_view label, std::uint32_t minutes, std::string_view change,
                               std::string_view rollback) {
  // The order on the device is what protects it: the folder is locked down, the rollback file
  // written, the task registered and the marker printed before the change runs. Under 'Stop' a
  // failure in those steps ends the script with the change untouched. The rollback goes in as
  // quoted lines, so arming stores it without running it. The marker line must keep starting with
  // armed_marker, since take_script_reply searches for it; as it is printed before the change, a
  // change that fails still leaves the guard open.
  std::string script = lines({
      "$ErrorActionPreference = 'Stop'",
      "$id = " + ps_quote(label),
      "$name = \"KXSafe-$id\"",
      "$dir = " + std::string(guard_folder),
      "New-Item -ItemType Directory -Force -Path $dir | Out-Null",
      // The SYSTEM task runs what lies in this folder: only SYSTEM and the
      // administrators may write there, and a redirected folder is refused.
      "foreach ($p in @((Split-Path $dir -Parent), $dir)) {",
      "  if ((Get-Item -LiteralPath $p -Force).Attributes -band [IO.FileAttributes]::ReparsePoint) { throw "
      "\"Mapa $p je preusmerjena drugam; varovalka ni nastavljena.\" }",
      "  $acl = New-Object System.Security.AccessControl.DirectorySecurity",
      "  $acl.SetAccessRuleProtection($true, $false)",
      "  foreach ($sid in @('S-1-5-18', 'S-1-5-32-544')) { $acl.AddAccessRule((New-Object "
      "System.Security.AccessControl.FileSystemAccessRule((New-Object System.Security.Principal.SecurityIdentifier "
      "$sid), 'FullControl', 'ContainerInherit, ObjectInherit', 'None', 'Allow'))) }",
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
      ") + " + rollback_array(rollback) + " + @(",
      "  '} catch { Write-Output (\"NAPAKA: \" + $_) }',",
      "  ('Unregister-ScheduledTask -TaskName ' + \"'\" + $name + \"'\" + ' -Confirm:$false -ErrorAction "
      "SilentlyContinue'),",
      "  'Write-Output (\"Povrnitev je končana: \" + (Get-Date))',",
      "  'Stop-Transcript | Out-Null'",
      ")",
      "Set-Content -Path $rb -Value $body -Encoding UTF8",
      "$action = New-ScheduledTaskAction -Execute 'powershell.exe' -Argument ('-NoProfile -NonInteractive "
      "-WindowStyle Hidden -ExecutionPolicy Bypass -File \"' + $rb + '\"')",
      "$at = (Get-Date).AddMinutes(" + std::to_string(minutes) + ")",
      "$trigger = New-ScheduledTaskTrigger -Once -At $at",
      "$principal = New-ScheduledTaskPrincipal -UserId 'SYSTEM' -LogonType ServiceAccount -RunLevel Highest",
      "$settings = New-ScheduledTaskSettingsSet -StartWhenAvailable -AllowStartIfOnBatteries "
      "-DontStopIfGoingOnBatteries -ExecutionTimeLimit (New-TimeSpan -Minutes 10)",
      "Register-ScheduledTask -TaskName $name -Action $action -Trigger $trigger -Principal $principal -Settings "
      "$settings -Force | Out-Null",
      "Write-Output (\"VAROVALKA PRIPRAVLJENA {{id}}: sama se povrne ob \" + $at.ToString('HH:mm:ss'))",
      "$ErrorActionPreference = 'Continue'",
      "# ---- sprememba ----",
  });
  // The change is appended unquoted because it has to run as code, after the error preference is
  // back to 'Continue'.
  script += change;
  script += '\n';
  // Runs over the finished text, so {{id}} inside the change or the rollback is filled in as well.
  replace_all(script, "{{id}}", label);
  return script;
}

// ---- keep, roll back now, list ----

std::string guard_confirm_script(std::string_view label) {
  // The task is removed before its script file, so the timer cannot fire at a file that is already
  // gone. A missing task is reported as an outcome, not an error. The log is left in place, and
  // its last 20 lines are shown if a rollback has written one.
  return lines({
      "$id = " + ps_quote(label),
      "$name = \"KXSafe-$id\"",
      "$dir = " + std::string(guard_folder),
      "$t = Get-ScheduledTask -TaskName $name -ErrorAction SilentlyContinue",
      "if ($t) {",
      "  Unregister-ScheduledTask -TaskName $name -Confirm:$false",
      "  Remove-Item -Path (Join-Path $dir \"$id.ps1\") -Force -ErrorAction SilentlyContinue",
      "  Write-Output \"POTRJENO: sprememba ostane, varovalka je odstranjena.\"",
      "} else {",
      "  Write-Output \"VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\"",
      "}",
      "if (Test-Path (Join-Path $dir \"$id.log\")) { Write-Output \"--- dnevnik povrnitve ---\"; Get-Content (Join-Path "
      "$dir \"$id.log\") -Tail 20 }",
  });
}

// Starts the same task the timer would, so an early rollback runs with the same account and log.
// The rollback script unregisters its own task near its end, so the task's disappearance is the
// sign of completion. The wait is at most about 40 * 500 ms = 20 s, inside the 60 s script limit;
// after that the log is shown as far as it has got.
std::string guard_trigger_script(std::string_view label) {
  return lines({
      "$id = " + ps_quote(label),
      "$name = \"KXSafe-$id\"",
      "$t = Get-ScheduledTask -TaskName $name -ErrorAction SilentlyContinue",
      "if (-not $t) { Write-Output \"VAROVALKE VEČ NI: povrnitev se je že izvedla ali je bila potrjena.\"; exit 0 }",
      "Start-ScheduledTask -TaskName $name",
      "for ($i = 0; $i -lt 40; $i++) {",
      "  Start-Sleep -Milliseconds 500",
      "  if (-not (Get-ScheduledTask -TaskName $name -ErrorAction SilentlyContinue)) { break }",
      "}",
      "$log = Join-Path (" + std::string(guard_folder) + ") \"$id.log\"",
      "if (Test-Path $log) { Get-Content $log -Tail 30 } else { Write-Output \"Povrnitev teče, dnevnika še ni.\" }",
  });
}

// Changes nothing on the device. The wildcard also finds guards this console did not arm, and its
// prefix must match the task names in the other scripts. @( ) makes Count work for none or one
// task as well as for several.
std::string guard_list_script() {
  return lines({
      "$t = @(Get-ScheduledTask -TaskName 'KXSafe-*' -ErrorAction SilentlyContinue)",
      "if ($t.Count -eq 0) { Write-Output \"Ni odprtih varovalk.\" }",
      "foreach ($x in $t) {",
      "  $i = Get-ScheduledTaskInfo -TaskName $x.TaskName",
      "  Write-Output ($x.TaskName + \" | povrnitev ob \" + $i.NextRunTime.ToString('HH:mm:ss') + \" | stanje \" + "
      "$x.State)",
      "}",
      "$d = " + std::string(guard_folder),
      "if (Test-Path $d) { Get-ChildItem $d -Filter *.log | Sort-Object LastWriteTime -Descending | Select-Object "
      "-First 3 | ForEach-Object { Write-Output (\"dnevnik \" + $_.Name + \" (\" + "
      "$_.LastWriteTime.ToString('dd.MM. HH:mm:ss') + \")\") } }",
  });
}

}  // namespace vv::safe_change
