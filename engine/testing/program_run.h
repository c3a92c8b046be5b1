// A program run through the shell and left running: the test writes lines to its input and reads
// the lines it prints. Every wait is bounded, so a fault fails the test instead of hanging it: a
// program that prints nothing for a whole wait, or does not end within one, is killed.
#ifndef ENGINE_TESTING_PROGRAM_RUN_H_
#define ENGINE_TESTING_PROGRAM_RUN_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace engine_testing {

class ProgramRun {
 public:
  static constexpr std::chrono::seconds kWait{60};
  // How long a program whose input ended may take to end by itself before it is interrupted.
  static constexpr std::chrono::milliseconds kEndOfInputWait{500};

  // What the program prints on its error output: read with its lines, or left to the test's.
  enum class Errors { kRead, kLeft };

  // `command` is a shell command; the program runs in a process group of its own.
  explicit ProgramRun(const std::string& command, Errors errors = Errors::kRead) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::dup2(input[0], STDIN_FILENO);
      ::dup2(output[1], STDOUT_FILENO);
      if (errors == Errors::kRead)
        ::dup2(output[1], STDERR_FILENO);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;
  // Ends the input and gives the program a moment to end on it; one still running is then
  // interrupted (Ctrl+C), and killed if the interrupt does not end it within the wait. A test
  // that leaves a server running thus never waits out a whole wait at its end.
  ~ProgramRun() {
    CloseInput();
    if (Wait(kEndOfInputWait) == -1) {
      Signal(SIGINT);
      if (Wait() == -1) {
        KillGroup();
        Wait();
      }
    }
    if (output_ >= 0)
      ::close(output_);
  }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(input_, text.data(), text.size());
  }
  void CloseInput() {
    if (input_ >= 0)
      ::close(input_);
    input_ = -1;
  }
  // The program's process id (a shell command's own, which an exec keeps).
  pid_t Pid() const { return pid_; }
  void Signal(int signal) {
    if (pid_ > 0 && status_ == -1)
      ::kill(pid_, signal);
  }

  // The next line, without its end; empty when the program's output has ended. A program that
  // prints no line within the wait is killed, and the line is empty too.
  std::string ReadLine() {
    if (!ReadLine(std::chrono::steady_clock::now() + kWait)) {
      if (output_ >= 0) {
        std::fprintf(stderr, "the program printed no line within %d s: killed\n",
                     static_cast<int>(kWait.count()));
        KillGroup();
      }
      return std::string();
    }
    return lines_.back();
  }
  // Reads lines until one holds `text`; false when the program's output ended or the wait ran
  // out first.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (ReadLine(deadline)) {
      if (lines_.back().find(text) != std::string::npos)
        return true;
    }
    return false;
  }
  // Waits for the program's end: its exit status, -1 when it did not end within the wait.
  int Wait(std::chrono::milliseconds wait = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (pid_ > 0 && status_ == -1 && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else if (!ReadLine(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)) &&
               output_ < 0)
        ::usleep(20000);
    }
    return status_;
  }

  // Every line read so far, and the output read until now (more of it read first, without
  // waiting for more than a moment).
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Output() {
    while (ReadLine(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) {
    }
    std::string text;
    for (const std::string& read : lines_)
      text += read + "\n";
    return text;
  }

 private:
  // Reads one more line into Lines(); false when none came before the deadline.
  bool ReadLine(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (output_ < 0 || left.count() <= 0)
        return false;
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
        return false;
      char buffer[4096];
      const ssize_t read = ::read(output_, buffer, sizeof buffer);
      if (read <= 0) {
        ::close(output_);
        output_ = -1;
        // A last line without its end still counts.
        if (pending_.empty())
          return false;
        pending_ += '\n';
      } else {
        pending_.append(buffer, static_cast<std::size_t>(read));
      }
    }
  }
  // The program and whatever it started in its group.
  void KillGroup() {
    if (pid_ > 0 && status_ == -1)
      ::kill(-pid_, SIGKILL);
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int status_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

}  // namespace engine_testing

#endif  // ENGINE_TESTING_PROGRAM_RUN_H_
