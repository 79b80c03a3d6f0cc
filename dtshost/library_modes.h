// library_modes.h -- the modes that load the library, run in a worker: --list, --explain,
// --compare and evaluation.
#pragma once

#include <string>
#include <vector>

#include "output_stream.h"

namespace dtshost {

// The worker's command for these modes: "run ARGUMENTS...", the tool's own.
inline constexpr const char* kModesCommand = "run";

// In the tool: runs the mode that `arguments` (the tool's own, after its
// name) give in a worker, each call of the library at most `seconds`, and
// writes what the worker says. When the library ends the worker, a message
// names the line, the export and the text that ran. The exit status: the
// worker's, or kExitFault when the library ended it.
int RunModeInWorker(const std::vector<std::string>& arguments, unsigned seconds, OutputStream* out);

// In the worker: `tool_arguments` are the tool's, its name first. Loads
// the library, runs the mode and unloads the library; the status for
// CloseWorker.
int RunModesWorker(const std::vector<std::string>& tool_arguments);

}  // namespace dtshost
