// WinExec's command line as words, and the programs that stand in for the system's own
// (the volume control program started for its recording controls).
#pragma once

#include <string>
#include <vector>

namespace platform::process {

// Splits a command line into words as Windows programs read theirs: blanks separate words,
// double quotes group them, backslashes escape a quote only when they come before one. No
// shell is involved: nothing in the line can run anything else.
std::vector<std::string> split_command_line(const std::string& line);

// The program to run in place of `words` (after split_command_line): the system's volume
// control program ("sndvol32.exe", "/recording" for its recording controls) becomes the
// desktop's volume control on its input or output devices, when one is installed; any other
// program is looked up as it stands. Empty when there is nothing to run.
std::vector<std::string> resolve_program(const std::vector<std::string>& words);

// The full path of an executable found on PATH (or given with a slash), or empty.
std::string find_executable(const std::string& name);

}  // namespace platform::process
