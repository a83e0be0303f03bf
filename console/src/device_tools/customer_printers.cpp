/*
 * Fetches a per-device report from the server and, for printers, can first take a fresh inventory
 * on the device. The fresh path runs a fixed script through the agent, parses its output, posts
 * the parsed inventory and then reads the report back like the plain path. The steps are strictly
 * ordered and the first failure is returned, so nothing is posted from output that could not be
 * parsed.
 */
#include "device_tools/customer_printers.h"

#include "api/request_path.h"
#include "device/agent_command.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

// Errors of the side steps (ports, drivers, the default) are ignored; any
// other error ends the script without output, which reads as invalid.
constexpr std::string_view inventory_script_text = R"PS($ErrorActionPreference = 'Stop'
$ports = @{}
try { Get-PrinterPort -ErrorAction SilentlyContinue | ForEach-Object { $ports[$_.Name] = [string]$_.PrinterHostAddress } } catch {}
$versions = @{}
try {
  Get-PrinterDriver -ErrorAction SilentlyContinue | ForEach-Object {
    $v = $null
    try {
      $p = [Environment]::ExpandEnvironmentVariables([string]$_.DriverPath)
      if ($p -match '^[A-Za-z]:\\' -and (Test-Path -LiteralPath $p -PathType Leaf)) { $v = (Get-Item -LiteralPath $p).VersionInfo.FileVersion }
    } catch {}
    $versions[$_.Name] = $v
  }
} catch {}
$default = $null
try { $default = (Get-CimInstance -ClassName Win32_Printer -Filter 'Default=True' -ErrorAction SilentlyContinue | Select-Object -First 1).Name } catch {}
$list = @(Get-Printer | Select-Object -First 64 | ForEach-Object {
  $addr = ''
  if ($ports.ContainsKey([string]$_.PortName)) { $addr = $ports[[string]$_.PortName] }
  $ver = $null
  if ($versions.ContainsKey([string]$_.DriverName)) { $ver = $versions[[string]$_.DriverName] }
  [ordered]@{
    name = [string]$_.Name; driver = [string]$_.DriverName; port = [string]$_.PortName
    ip = [string]$addr; host = [string]$addr; driverVersion = $ver
    shared = [bool]$_.Shared; isDefault = ([string]$_.Name -eq [string]$default)
    status = [string]$_.PrinterStatus; kind = [string]$_.Type
  }
})
ConvertTo-Json -InputObject ([ordered]@{ printers = $list }) -Compress -Depth 4
)PS";

}  // namespace

// The view points at a string literal, which lives as long as the program, so it can be handed out
// without copying.
const std::string_view printer_inventory_script = inventory_script_text;

std::string_view report_section(CustomerReport kind) {
  return kind == CustomerReport::Printers ? "printers" : "quality";
}

api::ApiResult customer_printers_thread(api::Client client, std::string device_id, CustomerReport kind,
                                        bool read_on_device) {
  // The path is built before anything runs, so an unusable device id ends the call without
  // touching the device. The POST and the GET share it.
  auto path = api::id_path(std::string("/api/devices/{id}/") + std::string(report_section(kind)), device_id);
  if (!path.ok()) return std::move(path).error();
  // The flag has no effect on the quality report, which is only ever fetched.
  if (read_on_device && kind == CustomerReport::Printers) {
    api::ApiResult ran = device::run_agent_command(
        client, device_id, "script.run",
        json{{"script", printer_inventory_script}, {"timeoutSeconds", inventory_script_seconds}},
        inventory_command_seconds);
    if (!ran.ok()) return ran;
    const json& data = ran.value();
    // Missing or non-text output becomes an empty text, so the parser alone decides what counts as
    // an invalid inventory. The pointer looks into ran, which must stay alive until the parse is
    // done.
    const json* output = data.is_object() && data.contains("output") ? &data["output"] : nullptr;
    Result<json> inventory =
        read_printer_inventory(output && output->is_string() ? output->get_ref<const std::string&>() : "");
    if (!inventory.ok()) return std::move(inventory).error();
    api::ApiResult stored = api::request(client, "POST", path.value(), inventory.value());
    if (!stored.ok()) return stored;
  }
  // Both paths end with the same GET, so the caller always receives the report as the server gives
  // it, not the local parse.
  return api::request(client, "GET", path.value());
}

}  // namespace vv::device_tools
