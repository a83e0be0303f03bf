// The device comparison tool's drawer: the device list once, the search and
// its matches, the eighteen rows of both records, and the program difference.
#include <algorithm>

#include "device_tools/analysis_tools.h"
#include "device_tools/record_rows.h"
#include "device_tools/tool_view.h"
#include "gfx/text.h"
#include "kit/widgets.h"

namespace vv::device_tools {
namespace {

// Fills the slot only when the worker has started. On failure the slot is left as it was and only
// the error text is written, so the caller must pass an error that is drawn somewhere.
template <class F>
void start_into(kit::Ui& ui, Pending<api::ApiResult>& slot, std::string& error, F body) {
  auto started = start_worker<api::ApiResult>("", ui.renderer.window, std::move(body));
  if (!started) {
    error = request_start_failed_text;
    return;
  }
  slot = std::move(started).value();
}

void start_search(kit::Ui& ui, CompareState& state, const api::Client& client) {
  // The worker owns its own copy of the client, because the caller's reference is good only for
  // this call. It gives that copy up before the answer is sent.
  start_into(ui, state.search_worker, state.error, [client = api::Client(client)](Answer<api::ApiResult> answer) mutable {
    api::ApiResult reply = device_list_request(client);
    client.reset();
    answer.send(std::move(reply));
  });
}

// Switches the tool to another pair. Everything that belongs to the earlier pair has to be cleared
// before the new request starts; clearing the query also closes the match list.
void choose(kit::Ui& ui, CompareState& state, const api::Client& client, std::string_view open_id,
            const CompareCandidate& match) {
  state.chosen = ChosenDevice{match.id, match.name};
  state.query.clear();
  state.error.clear();
  state.programs = ProgramsNotRequested{};
  // The earlier pair's records and a program reply still out would be shown
  // under the new name as that device's.
  state.records = {};
  state.programs_worker.drop();
  // The ids are copied into strings owned by the worker, since open_id is only a view and the
  // request outlasts this frame.
  start_into(ui, state.records_worker, state.error,
             [client = api::Client(client), open = std::string(open_id), other = match.id](Answer<api::ApiResult> answer) mutable {
               compare_devices_thread(std::move(client), std::move(open), std::move(other), std::move(answer));
             });
}

// Returns the new top edge, not a height as draw_compare_tool does, so the caller assigns the
// result instead of adding it. The titles carry the full counts even where program_list_text cuts
// the names below them.
float draw_programs(kit::Ui& ui, const ProgramLists& lists, std::string_view here, std::string_view there, float x,
                    float top, float width) {
  const kit::Palette& p = ui.palette;
  const struct {
    std::string title;
    const std::vector<std::string>* names;
  } sections[] = {
      {"Samo na " + std::string(here) + " (" + std::to_string(lists.only_here.size()) + ")", &lists.only_here},
      {"Samo na " + std::string(there) + " (" + std::to_string(lists.only_there.size()) + ")", &lists.only_there},
      {"Različne različice (" + std::to_string(lists.different.size()) + ")", &lists.different},
  };
  for (const auto& section : sections) {
    gfx::draw_text(ui.renderer, section.title, gfx::Rect{x, top, width, 18}, gfx::TextStyle{12.5f, 600, 0}, p.text,
                   gfx::align_left);
    top += 22;
    top += paragraph(ui, program_list_text(*section.names), x + 12, top, width - 12, 12, 400, p.text_muted) + 12;
  }
  return top;
}

}  // namespace

// The three slots are looked at independently, so replies may arrive in any order and several may
// be applied in one frame.
void apply_compare_replies(CompareState& state, std::string_view open_id) {
  if (auto reply = state.search_worker.take()) {
    if (reply->ok()) {
      // The open device's id is applied here, when the list arrives; later filtering works on
      // candidates already without it.
      state.candidates = candidates_from_reply(reply->value(), open_id);
    } else {
      state.error = reply->error().message;
    }
  }
  if (auto reply = state.records_worker.take()) {
    if (reply->ok() && reply->value().is_array() && reply->value().size() == 2) {
      // The size check above makes both indexes valid. Position 0 is the open device and 1 the
      // other, which is also the left and right column order.
      state.records = {reply->value()[0], reply->value()[1]};
    } else if (!reply->ok()) {
      state.error = reply->error().message;
    }
  }
  if (auto reply = state.programs_worker.take()) {
    if (reply->ok() && reply->value().is_array() && reply->value().size() == 2) {
      state.programs = compare_programs(reply->value()[0], reply->value()[1]);
    } else if (!reply->ok()) {
      // A failure here goes into the programs variant and not into state.error, so it is shown
      // under the programs button and leaves the record rows in place.
      state.programs = ProgramsFailed{reply->error().message};
    }
  }
}

float draw_compare_tool(kit::Ui& ui, CompareState& state, const api::Client& client, std::string_view device_id,
                        std::string_view device_name, float x, float y, float width) {
  if (!state.search_worker.busy() && !state.search_started) {
    // Set before the start is tried, so a start that fails is reported once and not tried again on
    // every frame.
    state.search_started = true;
    start_search(ui, state, client);
  }
  // Replies are applied before anything is drawn, so an arrived result shows in this same frame
  // and the busy checks below see the current state.
  apply_compare_replies(state, device_id);

  const kit::Palette& p = ui.palette;
  const ToolHead head = draw_tool_head(ui, tool_rows::compare, x, y, width, "", "", false);
  float top = head.content_top;
  const float field_width = std::min(width, 420.0f);
  kit::text_input(ui, "cmp.q", gfx::Rect{x, top, field_width, 34}, state.query,
                  "Poiščite drugo napravo (ime ali stranka)", false, 10, gfx::TextStyle{13, 400, 0});
  top += 42;

  // The query is normalised anew each frame; one of blanks only becomes empty and hides the match
  // list.
  const std::string search = search_text(state.query);
  if (!search.empty()) {
    const std::vector<CompareCandidate> matches = filter_candidates(state.candidates, search);
    // The click is only noted inside the loop and acted on after it, so the whole list is still
    // drawn this frame before choose clears the query.
    std::optional<CompareCandidate> clicked;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      const CompareCandidate& m = matches[i];
      const std::string label = m.customer.empty() ? m.name : m.name + " · " + m.customer;
      // The widget id comes from the row's position, not from the device, so the same ids serve
      // whichever matches are shown.
      const std::string id = "cmp.h" + std::to_string(i);
      const gfx::Rect rect{x, top, field_width, 30};
      const std::uint32_t colour = kit::button_surface(ui, kit::widget_id(id), rect, kit::ButtonStyle::Subtle, true);
      gfx::draw_text(ui.renderer, label, gfx::Rect{rect.x + 10, rect.y, rect.w - 20, rect.h},
                     gfx::TextStyle{12.5f, 400, 0}, colour, gfx::align_left);
      if (kit::interact(ui, kit::widget_id(id), rect)) clicked = m;
      top += 32;
    }
    if (matches.empty()) top += paragraph(ui, "Ni zadetkov.", x, top, width, 12.5f, 400, p.text_muted) + 10;
    top += 8;
    if (clicked) choose(ui, state, client, device_id, *clicked);
  }
  if (!state.error.empty()) top += paragraph(ui, state.error, x, top, width, 12.5f, 400, p.danger) + 10;
  if (state.records_worker.busy()) {
    kit::spinner(ui, x + 10, top + 10, 8, p.accent_text);
    top += 30;
  }
  // choose resets both records to null, so the table stays hidden until the new pair has arrived,
  // and the old values never stand under the new name.
  if (state.chosen && !state.records[0].is_null() && !state.records[1].is_null()) {
    // The label column takes 170 and the two value columns share the rest. At a width of 700, c is
    // 257, the right column starts at x + 435 and its text is 249 wide, ending at x + 684.
    const float c = (width - 170 - 16) / 2;
    const float left = x + 170;
    const float right = x + 170 + c + 8;
    const gfx::TextStyle head_style{12.5f, 600, 0};
    gfx::draw_text(ui.renderer, device_name, gfx::Rect{left, top, c - 8, 18}, head_style, p.accent_text,
                   gfx::align_left);
    gfx::draw_text(ui.renderer, state.chosen->name, gfx::Rect{right, top, c - 8, 18}, head_style, p.accent_text,
                   gfx::align_left);
    top += 26;
    for (const CompareField& field : compare_fields) {
      const std::string here = compare_row(state.records[0], field.key);
      const std::string there = compare_row(state.records[1], field.key);
      // The displayed texts are compared, not the raw JSON, so values that read the same are not
      // marked as different.
      const std::uint32_t colour = here == there ? p.text : p.warning;
      gfx::draw_text(ui.renderer, field.label, gfx::Rect{x, top, 162, 18}, gfx::TextStyle{12, 400, 0}, p.text_muted,
                     gfx::align_left);
      // Each value is cut at its 80-high box: a long record field must not run into the rows below.
      const float h1 = paragraph(ui, here, left, top, c - 8, 12.5f, 400, colour, 80);
      const float h2 = paragraph(ui, there, right, top, c - 8, 12.5f, 400, colour, 80);
      // The taller value sets the row height, with 18 as the minimum for the label: heights of 34
      // and 16 move the next row down by 42.
      top += std::max({18.0f, h1, h2}) + 8;
    }
    top += 6;
    // Taken once per frame and used for the label, the enabled state and the click test alike, so
    // a second request cannot start while one is out.
    const bool reading = state.programs_worker.busy();
    if (kit::styled_button(ui, "cmp.programs", gfx::Rect{x, top, 220, 32},
                           reading ? "Berem programe …" : "Primerjaj programe", kit::ButtonStyle::Normal,
                           gfx::TextStyle{12.5f, 600, 0}, !reading) &&
        !reading) {
      // A local holder receives the start error, because start_into needs a string to write to.
      // The variant is changed only if the start failed; otherwise an earlier result stays visible
      // until the new reply replaces it.
      ProgramsFailed failed;
      start_into(ui, state.programs_worker, failed.error,
                 [client = api::Client(client), open = std::string(device_id), other = state.chosen->id](Answer<api::ApiResult> answer) mutable {
                   compare_software_thread(std::move(client), std::move(open), std::move(other), std::move(answer));
                 });
      if (!failed.error.empty()) state.programs = std::move(failed);
    }
    top += 42;
    if (const auto* failed = std::get_if<ProgramsFailed>(&state.programs)) {
      top += paragraph(ui,
                       "Programov ni bilo mogoče prebrati: " + failed->error + " (obe napravi morata biti na zvezi).",
                       x, top, width, 12.5f, 400, p.danger) +
             10;
    } else if (const auto* lists = std::get_if<ProgramLists>(&state.programs)) {
      top = draw_programs(ui, *lists, device_name, state.chosen->name, x, top, width);
    }
  } else if (!state.chosen && search.empty()) {
    // The hint is for the untouched tool only: once a device is chosen or a search typed, other
    // output takes its place.
    top += paragraph(ui, "Vpišite del imena druge naprave.", x, top, width, 12.5f, 400, p.text_muted) + 10;
  }
  return top - y;
}

// Every worker slot of the three states must be listed here. One left out would not keep frames
// coming, and its reply could wait unseen until something else caused a redraw.
bool tools_busy(const TimelineState& t, const LoadTrendState& l, const CompareState& c) {
  return t.worker.busy() || l.worker.busy() || c.search_worker.busy() || c.records_worker.busy() ||
         c.programs_worker.busy();
}

}  // namespace vv::device_tools
