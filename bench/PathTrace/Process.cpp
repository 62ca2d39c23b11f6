/*
 * Starts a child process with its output and errors joined in one pipe, reads the pipe to its end
 * and then collects the exit status. Reading has to come before waiting: a child that fills the
 * pipe would otherwise block while the parent waits for it.
 */
#include "Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace PathTrace {

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
  ProcessResult result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  // Close-on-exec drops the original pipe ends in the new program; the dup2 copies do not inherit
  // the flag and stay open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    execv(program.c_str(), argv.data());
    // Reached when execv fails. The caller then sees a started process that exited with 127. _exit
    // avoids flushing stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held this end open, read would never report the end of the output.
  close(pipeEnds[1]);
  result.started = true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // End of output or a real error; an interrupted read goes round again.
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return result;
}

}  // namespace PathTrace
