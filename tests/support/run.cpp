// Programs run through the shell, their input and output in the process's scratch folder.
#include "tests/support/run.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/scratch.hpp"

namespace vgazine::test {
namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Run run_shell(const std::string& command, const std::string& input, Streams streams) {
  const fs::path dir = fresh_folder("run");
  write_file(dir / "in", input);
  const std::string out = quoted((dir / "out").string()), err = quoted((dir / "err").string());
  const std::string cmd = "(" + command + ") < " + quoted((dir / "in").string()) + " > " + out +
                          (streams == Streams::together ? " 2>&1" : " 2> " + err);
  const int status = std::system(cmd.c_str());
  Run run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir / "out"),
          read_file(dir / "err")};
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}

Run run_tool(const std::string& args, const std::string& input, Streams streams) {
  return run_shell(quoted(VGAZINE_TOOL) + " " + args, input, streams);
}

Output shell(const std::string& command) {
  const Run r = run_shell(command, "", Streams::together);
  return {r.code, r.out};
}

Output tool(const std::string& args) {
  return shell(quoted(VGAZINE_TOOL) + " " + args);
}

}  // namespace vgazine::test
