// The platform's start-up: it makes the program's instance and hands it the command line, as the
// system's task start-up did. Hosts (morvelle, morvelle-render, the tests) call it.
#pragma once

#include <string>
#include <vector>

#include "platform.h"

namespace win16::detail {

// The command line that the program sees: the arguments after the program name, joined by
// single blanks, unchanged otherwise.
std::string join_arguments(const std::vector<std::string>& arguments);

// Runs the entry of the program linked in (its programDefinition) once on the installed
// platform and returns its exit code (0-255).
int run_program(Platform& platform, const std::string& command_line, bool previous_instance);

}  // namespace win16::detail
