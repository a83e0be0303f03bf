#pragma once
// The texts the network page's tools are built from: the parts of a tunnel
// address, the SSH command, the web address a server reply names, the port
// typed by hand, the device save body and the sketch's search rule. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::lan {

// Older routers' key exchanges, host keys and ciphers, added to every SSH start.
inline constexpr std::string_view ssh_legacy_options =
    "-o KexAlgorithms=+diffie-hellman-group14-sha1,diffie-hellman-group1-sha1 -o HostKeyAlgorithms=+ssh-rsa -o "
    "PubkeyAcceptedAlgorithms=+ssh-rsa -o Ciphers=+aes128-cbc,aes256-cbc,3des-cbc";

struct HostPort {
  std::string host;
  std::string port;  // "0" when the address has no colon
  friend bool operator==(const HostPort&, const HostPort&) = default;
};
HostPort split_tunnel_address(std::string_view address);

// The host key alias of a device: the same device keeps its key under it
// whatever loopback place its tunnel gets; made of hex digits only.
std::string ssh_host_key_alias(std::string_view site_id, std::string_view device_id);

// The tokens after "cmd.exe /c": start, the window's title, ssh and its
// options. None holds a quote, so cmd.exe and ssh read them back alike.
std::vector<std::string> ssh_command_tokens(std::string_view address, std::string_view known_hosts,
                                            std::string_view host_key_alias);

// The address to open for an open-web reply's "url": an absolute http(s)
// address with a host, or a path of the server (one leading "/") put right
// after the server's address; none for anything else.
std::optional<std::string> web_address(std::string_view url, std::string_view server);
// The address for the log: its query and fragment masked.
std::string masked_web_address(std::string_view address);

// A port typed by hand: a whole decimal number (one optional sign) from 1 to 65535.
std::optional<std::int64_t> typed_port(std::string_view text);

// The device panel's save body and whether the editors changed anything.
nlohmann::json device_save_body(const nlohmann::json& device, std::string_view name_edit, std::string_view note_edit);
bool device_edits_changed(const nlohmann::json& device, std::string_view name_edit, std::string_view note_edit);

// The search query: trimmed and lower-cased; empty matches every device.
std::string sketch_query(std::string_view search);
bool device_matches_query(const nlohmann::json& device, std::string_view query);

}  // namespace vv::lan
