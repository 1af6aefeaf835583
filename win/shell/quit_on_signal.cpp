#include "win/shell/quit_on_signal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace fretwright::win {

namespace {

// The one thing a signal handler may touch: the write end of a socket pair
// that the message loop watches.
int signal_socket[2] = {-1, -1};

extern "C" void on_termination_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(signal_socket[0], &byte, 1);
}

}  // namespace

bool quit_on_termination_signals() {
  if (signal_socket[0] >= 0) return true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_socket) != 0) return false;
  auto* notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::read(signal_socket[1], &byte, 1);
    QCoreApplication::exit(0);
  });
  struct sigaction action = {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal ignored when the program started (nohup, a background job) stays ignored.
    struct sigaction previous = {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
  return true;
}

}  // namespace fretwright::win
