#pragma once
// The scripted test runner: a stage of the main frame that runs one step of
// KX_TEST_SCRIPT per frame, the page walk of KX_TEST_WALK and the second half
// of a text dump.
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// The hooks from the environment, read once at start.
TestHooks read_test_hooks();
// The runner's start values from the hooks: script steps, walk positions, clocks;
// with a script, the dialog windows `ui` opens run its steps too.
void start_test_run(ShellState& s, kit::Ui& ui, Clock::time_point now);

// After the page header: the walk moves to its next page every 900 ms.
void test_walk_step(ShellState& s, kit::Ui& ui, Clock::time_point now);
// After the update prompt: the watchdog line and at most one step.
void test_runner_step(ShellState& s, kit::Ui& ui, Clock::time_point now);
// At the start of the frame: the frame after an armed dump records from its first text.
void begin_test_dump_frame(ShellState& s, kit::Ui& ui);
// At the start of the frame: a "wheel" step's turn, over the point it named, in this frame's input.
void begin_test_wheel_frame(ShellState& s, kit::Ui& ui);
// At the end of the frame: arms a pending dump, or writes the recorded texts.
void finish_test_dump(ShellState& s, kit::Ui& ui);

}  // namespace vv::shell
