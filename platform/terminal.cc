#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals whose arrival must not leave the terminal in raw mode. The
// first ones end the process; SIGTSTP stops it; SIGCONT resumes it.
constexpr int kHandledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

termios saved_modes;                         // the modes before the outermost begin
termios raw_modes;                           // the modes raw mode sets
int raw_depth = 0;                           // nesting of begin/end pairs
volatile sig_atomic_t raw_held = 0;          // 1 while raw mode is in force
volatile sig_atomic_t handlers_knocked = 0;  // a terminating handler gave its slot back
struct sigaction previous_actions[kSignalCount];  // the actions our handlers replaced
bool installed[kSignalCount];                      // our handler is in the slot
bool exit_hook_registered = false;

int signal_index(int sig) {
  for (int i = 0; i < kSignalCount; i++)
    if (kHandledSignals[i] == sig) return i;
  return -1;
}

void restore_modes() { tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes); }
void take_raw_modes() { tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes); }

// Calls a handler that we replaced, as the kernel would have.
void chain(int index, int sig) {
  const struct sigaction &old = previous_actions[index];
  if (old.sa_flags & SA_SIGINFO) return;  // needs the kernel's siginfo: not chained
  if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) old.sa_handler(sig);
}

// A terminating signal: the terminal gets its modes back, the signal's
// earlier action is put back and the signal is raised again, so that it
// ends the process (or reaches the program's own handler) as if we had not
// been there. When the process lives on, the next key read takes raw mode
// again.
void on_terminating_signal(int sig) {
  int saved_errno = errno;
  int index = signal_index(sig);
  if (raw_held) restore_modes();
  if (index >= 0) {
    sigaction(sig, &previous_actions[index], nullptr);
    installed[index] = false;
    handlers_knocked = 1;
  }
  raise(sig);  // blocked until this handler returns
  errno = saved_errno;
}

// A stop request: cooked modes while stopped, raw again on return.
void on_stop_signal(int sig) {
  int saved_errno = errno;
  if (raw_held) restore_modes();
  struct sigaction ours;
  struct sigaction stop_default = {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  sigaction(sig, &stop_default, &ours);
  sigset_t only_stop;
  sigset_t old_mask;
  sigemptyset(&only_stop);
  sigaddset(&only_stop, sig);
  sigprocmask(SIG_UNBLOCK, &only_stop, &old_mask);
  raise(sig);  // the process stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(sig, &ours, nullptr);
  if (raw_held) take_raw_modes();
  errno = saved_errno;
}

// Continued after a stop we did not see (SIGSTOP), or after a shell reset
// the modes while we were stopped.
void on_continue_signal(int sig) {
  int saved_errno = errno;
  if (raw_held) take_raw_modes();
  int index = signal_index(sig);
  if (index >= 0) chain(index, sig);
  errno = saved_errno;
}

void install_handlers() {
  for (int i = 0; i < kSignalCount; i++) {
    if (installed[i]) continue;
    int sig = kHandledSignals[i];
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) continue;
    // A signal the process ignores stays ignored (nohup, a shell without job
    // control).
    if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction ours = {};
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = 0;  // no SA_RESTART: a read sees EINTR and can retake raw mode
    ours.sa_handler = sig == SIGTSTP   ? on_stop_signal
                      : sig == SIGCONT ? on_continue_signal
                                       : on_terminating_signal;
    if (sigaction(sig, &ours, &previous_actions[i]) == 0) installed[i] = true;
  }
  handlers_knocked = 0;
}

void uninstall_handlers() {
  for (int i = 0; i < kSignalCount; i++) {
    if (!installed[i]) continue;
    sigaction(kHandledSignals[i], &previous_actions[i], nullptr);
    installed[i] = false;
  }
}

void restore_at_exit() {
  if (raw_held) {
    restore_modes();
    raw_held = 0;
  }
}

// Blocks the handled signals while the shared state changes.
class SignalGuard {
 public:
  SignalGuard() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHandledSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalGuard() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalGuard(const SignalGuard &) = delete;
  SignalGuard &operator=(const SignalGuard &) = delete;

 private:
  sigset_t old_;
};

// After a terminating signal whose earlier handler let the process live:
// our handlers and raw mode come back.
void retake_after_signal() {
  if (!handlers_knocked || raw_depth == 0) return;
  SignalGuard guard;
  install_handlers();
  raw_held = 1;
  take_raw_modes();
}

// One byte of standard input; -1 at end of input or on an error.
int read_byte() {
  for (;;) {
    unsigned char byte;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) {
      retake_after_signal();
      continue;
    }
    return -1;
  }
}

int key_of_final(int final) {
  switch (final) {
    case 'A': return PLATFORM_KEY_UP;
    case 'B': return PLATFORM_KEY_DOWN;
    case 'C': return PLATFORM_KEY_RIGHT;
    case 'D': return PLATFORM_KEY_LEFT;
    case 'H': return PLATFORM_KEY_HOME;
    case 'F': return PLATFORM_KEY_END;
    default: return PLATFORM_KEY_IGNORED;
  }
}

// The rest of a control sequence after ESC '[': parameter bytes, then
// intermediate bytes, then one final byte.
int decode_control_sequence(int (*next_byte)(void *), void *context) {
  int first_parameter = 0;
  bool in_first = true;
  for (;;) {
    int byte = next_byte(context);
    if (byte < 0) return -1;
    if (byte >= '0' && byte <= '9') {
      if (in_first && first_parameter < 1000) first_parameter = first_parameter * 10 + (byte - '0');
      continue;
    }
    if (byte >= 0x3a && byte <= 0x3f) {  // ; : < = > ?
      in_first = false;
      continue;
    }
    if (byte >= 0x20 && byte <= 0x2f) continue;  // intermediate bytes
    if (byte < 0x40 || byte > 0x7e) return PLATFORM_KEY_IGNORED;  // not a sequence after all
    if (byte != '~') return key_of_final(byte);
    switch (first_parameter) {
      case 3: return PLATFORM_KEY_DELETE;
      case 1:
      case 7: return PLATFORM_KEY_HOME;
      case 4:
      case 8: return PLATFORM_KEY_END;
      default: return PLATFORM_KEY_IGNORED;
    }
  }
}

int read_stdin_byte(void *) { return read_byte(); }

}  // namespace

int platform_stdin_is_terminal(void) { return isatty(STDIN_FILENO) ? 1 : 0; }

int platform_raw_mode_begin(void) {
  if (raw_depth > 0) {
    raw_depth++;
    return 1;
  }
  if (!isatty(STDIN_FILENO)) return 0;
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return 0;
  SignalGuard guard;
  saved_modes = modes;
  raw_modes = modes;
  raw_modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  raw_modes.c_cc[VMIN] = 1;
  raw_modes.c_cc[VTIME] = 0;
  if (!exit_hook_registered) {
    atexit(restore_at_exit);
    exit_hook_registered = true;
  }
  install_handlers();
  raw_held = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes) != 0) {
    raw_held = 0;
    uninstall_handlers();
    return 0;
  }
  raw_depth = 1;
  return 1;
}

void platform_raw_mode_end(void) {
  if (raw_depth == 0) return;
  if (--raw_depth > 0) return;
  SignalGuard guard;
  restore_modes();
  raw_held = 0;
  uninstall_handlers();
  handlers_knocked = 0;
}

int platform_decode_key(int (*next_byte)(void *), void *context) {
  int byte = next_byte(context);
  if (byte < 0) return -1;
  if (byte == 127) return 8;
  if (byte != 27) return byte;
  int next = next_byte(context);
  if (next < 0) return -1;
  if (next == '[') return decode_control_sequence(next_byte, context);
  if (next == 'O') {
    int final = next_byte(context);
    if (final < 0) return -1;
    return key_of_final(final);
  }
  return PLATFORM_KEY_IGNORED;  // ESC and one byte: an Alt key
}

int platform_read_key(void) { return platform_decode_key(read_stdin_byte, nullptr); }
