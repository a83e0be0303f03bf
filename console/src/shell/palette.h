#pragma once
// The command palette: the search card over the main window that finds
// devices, the two quick actions and the sidebar pages, and its notes mode
// that searches the text of device notes on the server.
#include <windows.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/ui.h"
#include "shell/palette_logic.h"
#include "base/worker.h"

namespace vv::shell {

struct ShellState;

// What the technician chose; the frame acts on it after the overlays.
struct PaletteChoice {
  enum Kind { Connect, OpenDevice, AddComputer, QuickScan, Page } kind = Page;
  std::string device_id;
  std::string device_name;
  bool notes_tab = false;     // OpenDevice on the tab "Opombe"
  std::size_t nav_position = 0;
};

struct PaletteNotes {
  NotesState state = NotesState::Off;
  std::string last_searched;
  Pending<api::ApiResult> search;
  std::optional<nlohmann::json> reply;
  bool failed = false;
};

struct PaletteState {
  std::optional<std::string> query;  // absent while closed
  std::string last_query;
  std::size_t selection = 0;
  PaletteNotes notes;
  std::optional<PaletteChoice> chosen;  // taken by the frame
  bool focus_placed = false;  // the search field takes the keys once the palette opens
};

// POST "/api/devices/search-notes" {"text"}.
api::ApiResult search_notes_thread(api::Client client, std::string text);

// From the header's search field and from Ctrl+K: an empty query, no notes
// mode left over, the focus in the field.
void open_palette(kit::Ui& ui, PaletteState& p);
// Ctrl+K: a closed palette opens with an empty query and the focus in its
// field; an open one closes as any other way of closing does.
void toggle_palette(kit::Ui& ui, PaletteState& p);
// Closing leaves the notes mode; a search still running is forgotten.
void close_palette(PaletteState& p);

// Every frame while the palette is open (the query present).
void palette_step(kit::Ui& ui, PaletteState& p, const std::vector<nlohmann::json>& device_rows,
                  const nlohmann::json& user, bool ravik_offered, const api::Client& client, HWND window);

}  // namespace vv::shell
