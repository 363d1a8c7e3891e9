// Programs run through the shell, their input and output in the process's scratch folder.
#include "tests/support/run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/scratch.hpp"

namespace vgazine::test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Single quotes stop the shell from expanding anything between them. A quote inside the text
// closes the word, adds an escaped quote and opens it again, so it's becomes 'it'\''s'; an empty
// text still makes one word, ''.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Run run_shell(const std::string& command, const std::string& input, Streams streams) {
  const fs::path dir = fresh_folder("run");
  write_file(dir / "in", input);
  const std::string out = quoted((dir / "out").string()), err = quoted((dir / "err").string());
  // The parentheses put the redirections on the whole command, so for "a; b" both parts are
  // captured. 2>&1 has to follow > out, or standard error would go where standard output pointed
  // before.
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

Ran exec_tool(const fs::path& dir, const std::vector<std::string>& args, const RunOptions& o) {
  static int calls = 0;
  const std::string out = (dir / ("run-" + std::to_string(++calls) + ".out")).string();
  const std::string err = out + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    // Runs after both capture files are open, so a umask or a limit set here cannot stop them from
    // being created.
    if (o.in_child) o.in_child();
    std::vector<char*> argv{const_cast<char*>(VGAZINE_TOOL)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VGAZINE_TOOL, argv.data());
    ::_exit(127);
  }
  // The child has not been waited for yet, so its pid cannot have passed to another process even
  // if it ended during the sleep.
  if (o.signal != 0) {
    std::this_thread::sleep_for(o.after);
    ::kill(pid, o.signal);
  }
  int status = 0;
  // The time allowed starts after the signal's delay, so a call can take about after plus timeout.
  const auto deadline = std::chrono::steady_clock::now() + o.timeout;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  // SIGTERM, 15, gives 143, and a run killed at the deadline gives 137.
  Ran r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(out),
        read_file(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

}  // namespace vgazine::test
