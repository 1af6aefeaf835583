#pragma once
// A scratch folder for the fretwright tests, removed with the object; the program run as a child.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fretwright::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& what) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("fretwright-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` at `relative`, creating the folders on the way.
  std::filesystem::path add(const std::filesystem::path& relative, const std::string& bytes = "x") const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fretwright::testing

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "tests/midi_builder.h"

namespace fretwright::testing {

// An address-space limit does not fit the sanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
inline constexpr bool sanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool sanitized = false;
#endif

// Runs `program` with `args` (never through a shell), standard input from
// `input`, standard output and error into files; `in_child` (a limit, say)
// runs in the child just before the program starts. Returns the child's pid.
inline pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& input, const std::filesystem::path& output,
                           const std::filesystem::path& errors, const std::function<void()>& in_child = {}) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string in = input.string(), out = output.string(), err = errors.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in_fd = ::open(in.c_str(), O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(127);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (in_child) in_child();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status, or 128 + the signal that ended it.
inline int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// As wait_for, but a child still running after `seconds` is killed: -2.
inline int wait_at_most(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  wait_for(pid);
  return -2;
}

// 15 channels of `notes` notes each, all held `ticks` ticks: a tiny file
// whose notes are tied through every measure they span.
inline std::string held_chords(int notes, std::uint32_t ticks) {
  std::vector<Bytes> tracks;
  for (int channel = 0; channel < 16; ++channel) {
    if (channel == 9) continue;
    Bytes events;
    for (int n = 0; n < notes; ++n) append(events, note_on(0, 40 + n % 48, 80, channel));
    for (int n = 0; n < notes; ++n) append(events, note_on(n == 0 ? ticks : 0, 40 + n % 48, 0, channel));
    append(events, end_of_track());
    tracks.push_back(events);
  }
  const Bytes file = midi_file(tracks);
  return std::string(file.begin(), file.end());
}

// A one-track guitar file: `notes` quarter notes walking up and down.
inline std::string guitar_song(int notes, int division = 96) {
  Bytes events = text_meta(0, 0x03, "Guitar");
  for (int i = 0; i < notes; ++i) {
    const int pitch = 52 + (i * 5) % 24;
    append(events, note_on(0, pitch, 80));
    append(events, note_on(static_cast<std::uint32_t>(division), pitch, 0));
  }
  append(events, end_of_track());
  const Bytes file = midi_file({events}, 1, division);
  return std::string(file.begin(), file.end());
}

}  // namespace fretwright::testing
