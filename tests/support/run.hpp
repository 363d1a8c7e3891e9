// Running a program as a user does, from a shell command line, its output captured.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vgazine::test {

struct Run {
  int code;         // the exit code; -1 when the program did not exit (a signal ended it)
  std::string out;  // standard output; with Streams::together, standard error too, as it came
  std::string err;  // standard error; empty with Streams::together
};

enum class Streams { apart, together };

// Runs `command` in the shell with `input` on its standard input.
Run run_shell(const std::string& command, const std::string& input = "",
              Streams streams = Streams::apart);

// Runs vgazine-tool with `args` (a shell word list) and `input` on its standard input.
Run run_tool(const std::string& args, const std::string& input = "",
             Streams streams = Streams::apart);

// A run's exit code and all it wrote, standard output and error together as they came.
struct Output {
  int code;
  std::string text;
};
// vgazine-tool with `args`, and a shell command, as a user runs them at a terminal.
Output tool(const std::string& args);
Output shell(const std::string& command);

// A run of vgazine-tool started with exec_tool.
struct Ran {
  int code = -1;  // the exit code, or 128 + N for signal N
  std::string out, err;
};

struct RunOptions {
  std::function<void()> in_child;  // before exec: limits, umask
  int signal = 0;                  // sent after `after`
  std::chrono::milliseconds after{0};
  std::chrono::seconds timeout{60};  // then SIGKILL: a command that blocks fails, never hangs
};

// Runs vgazine-tool with `args` as its arguments, never through a shell, its output in files of
// `dir` (removed when it is read).
Ran exec_tool(const std::filesystem::path& dir, const std::vector<std::string>& args,
              const RunOptions& options = {});

// `text` as one shell word.
std::string quoted(const std::string& text);

}  // namespace vgazine::test
