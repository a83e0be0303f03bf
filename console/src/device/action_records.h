#pragma once
// The records of the administration pages: pages, tabs, list columns, actions
// and their form fields, all constant data built into the program. They sit
// here, below the shell, because the device page holds its own action buttons
// and the page state refers to its page; the shell names them as its own
// (shell/page_table.h) and holds the tables.
#include <cstdint>
#include <span>
#include <string_view>

namespace vv::device {

// One form field. An empty label hides the field: it still goes into the body.
struct FieldDescriptor {
  std::string_view key;    // body key; "args.pid" nests the value
  std::string_view label;
  std::string_view kind;   // "text", "bool", "pick:a=A|b=B", "rowint:pid", ...
  std::string_view default_value;
};

// Four booleans, one byte each.
struct action_flags {
  bool needs_row = false;     // placeholders come from the selected row
  bool destructive = false;   // danger-style confirmation and button mark
  bool show_result = false;   // the reply goes into a result window
  bool opens_device = false;  // nothing is sent: the filled path is a device id
};
static_assert(sizeof(action_flags) == 4);

// One action. Empty texts mean absent; the label "SEP" is a menu separator.
struct ActionDescriptor {
  std::string_view label;
  std::string_view method;      // "GET", "POST", "PUT" or "DELETE"
  std::string_view path;        // placeholders "{key}", "{dev}", or a special prefix
  std::string_view permission;  // empty: anyone
  std::string_view confirm;
  std::string_view success;     // empty: "Narejeno."
  std::span<const FieldDescriptor> fields;
  action_flags flags;
};

struct ColumnDescriptor {
  std::string_view caption;
  std::string_view key;  // row key; a dotted path reaches into nested objects
};

struct TabDescriptor {
  std::string_view title;
  std::string_view endpoint;  // "/api/...", "cmd:name|{json}" or "custom:..."
  std::span<const ColumnDescriptor> columns;
  std::span<const ActionDescriptor> row_actions;
};

// Which page a descriptor is. The engine's per-page rules decide on this; the
// id stays the page's name for navigation, saved views and the log.
enum class PageKind : std::uint8_t {
  Patches, Deploy, Baseline, Healing, System, Printers, Licenses, Scripts, Software, Network,
  Routers, Subscriptions, Download, Sessions, Files, Wall, Customers, Groups, Service, Tickets, Monitoring, Alerts,
  Backups, Users, Roles, Automation, Audit, Updates, Settings, Mail, Device,
  Insights, Access,
};

struct PageDescriptor {
  std::string_view id;
  PageKind kind;
  std::string_view title;
  std::string_view description;
  std::span<const TabDescriptor> tabs;
  std::span<const ActionDescriptor> actions;
};

}  // namespace vv::device
