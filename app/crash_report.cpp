#include "app/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "app/version.h"
#include "platform/input/recorder.h"
#include "platform/log/log.h"

namespace bw::app {
namespace fs = std::filesystem;
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr const char* kSignalNames[] = {"SIGSEGV, a segmentation fault", "SIGBUS, a bus error",
                                        "SIGFPE, an arithmetic fault", "SIGILL, an illegal instruction",
                                        "SIGABRT, an abort: a failed assertion or an uncaught exception"};

// What the fatal-signal handler works with, all made ready by Arm: a handler can reach nothing
// else, so this one process-wide record is the exception to the rule of no globals.
struct Armed {
  bool on = false;
  int inputFd = -1, logFd = -1, whatFd = -1;
  std::string pending, final;  // the hidden folder, the report's name
  std::string header;          // the recording up to its events
  const input::Recorder* recorder = nullptr;
  struct sigaction previous[std::size(kSignals)];
};
Armed& A() {
  static Armed armed;
  return armed;
}

// Async-signal-safe: write(2) only.
void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0 && fd >= 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}
void WriteText(int fd, const char* s) { WriteAll(fd, s, std::strlen(s)); }

// The report, from a signal handler or from a caught fault alike: nothing but writes of the
// open files, a rename and standard error.
void WriteReport(const char* what) {
  Armed& a = A();
  WriteAll(a.inputFd, a.header.data(), a.header.size());
  const std::string& events = a.recorder->EventsJson();
  WriteAll(a.inputFd, events.data(), events.size());
  WriteText(a.inputFd, "\n ]\n}\n");
  WriteText(a.whatFd, what);
  WriteText(a.whatFd, "\n");
  ::rename(a.pending.c_str(), a.final.c_str());
  WriteText(STDERR_FILENO, "beachworks: internal error (");
  WriteText(STDERR_FILENO, what);
  WriteText(STDERR_FILENO, "); report in ");
  WriteText(STDERR_FILENO, a.final.c_str());
  WriteText(STDERR_FILENO, "\n");
}

void OnFatalSignal(int sig) {
  static volatile sig_atomic_t inside = 0;
  if (!inside) {
    inside = 1;
    const char* name = "a fatal signal";
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (kSignals[i] == sig) name = kSignalNames[i];
    WriteReport(name);
  }
  // Die of the signal, as without the handler (a core dump, the shell's message).
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

int OpenFile(const fs::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::string UtcStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &tm);
  return text;
}

void CloseAll() {
  Armed& a = A();
  for (int* fd : {&a.inputFd, &a.logFd, &a.whatFd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace

bool CrashReports::Arm(const fs::path& dataDir, const std::string& header, const input::Recorder& recorder) {
  Disarm();
  Armed& a = A();
  const fs::path dir = dataDir / "crash-reports";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Hidden folders of runs that were killed (nothing could remove them) go first.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".pending-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
  const std::string pid = std::to_string(::getpid());
  const fs::path pending = dir / (".pending-" + pid);
  fs::create_directories(pending, ec);
  a.pending = pending.string();
  a.final = (dir / (UtcStamp() + "-" + pid)).string();
  a.inputFd = OpenFile(pending / "input.json");
  a.logFd = OpenFile(pending / "log.txt");
  a.whatFd = OpenFile(pending / "what.txt");
  const int versionFd = OpenFile(pending / "version.txt");
  if (ec || a.inputFd < 0 || a.logFd < 0 || a.whatFd < 0 || versionFd < 0) {
    log::Line("crash reports: cannot prepare " + a.pending + ": " +
              (ec ? ec.message() : std::string(std::strerror(errno))) + "; this run makes none");
    if (versionFd >= 0) ::close(versionFd);
    CloseAll();
    fs::remove_all(pending, ec);
    return false;
  }
  const std::string version = VersionLine() + "\n";
  WriteAll(versionFd, version.data(), version.size());
  ::close(versionFd);
  WriteAll(a.logFd, version.data(), version.size());  // the log's first line, written before this
  a.header = header;
  a.recorder = &recorder;
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &a.previous[i]);
  a.on = true;
  return true;
}

void CrashReports::Log(std::string_view line) {
  Armed& a = A();
  if (!a.on) return;
  WriteAll(a.logFd, line.data(), line.size());
  WriteText(a.logFd, "\n");
}

std::string CrashReports::Report(const std::string& what) {
  Armed& a = A();
  if (!a.on) return "beachworks: internal error (" + what + "); no report (none could be prepared)";
  WriteReport(what.c_str());
  const std::string line = "internal error (" + what + "); report in " + a.final;
  // The folder is the report now: nothing more goes into it, and Disarm leaves it.
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &a.previous[i], nullptr);
  CloseAll();
  a.on = false;
  return line;
}

void CrashReports::Disarm() {
  Armed& a = A();
  if (!a.on) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &a.previous[i], nullptr);
  CloseAll();
  std::error_code ec;
  fs::remove_all(a.pending, ec);
  a.on = false;
  a.recorder = nullptr;
}

void CrashReports::MaybeProvoke(uint64_t frame) {
  static const std::string fault = [] {
    const char* v = std::getenv("BEACHWORKS_TEST_FAULT");
    return std::string(v ? v : "");
  }();
  if (fault.empty()) return;
  const size_t at = fault.find('@');
  const uint64_t when = at == std::string::npos ? 60 : std::strtoull(fault.c_str() + at + 1, nullptr, 10);
  if (frame != when) return;
  const std::string kind = fault.substr(0, at);
  if (kind == "signal") ::raise(SIGSEGV);
  if (kind == "abort") std::abort();
  if (kind == "exception") throw std::runtime_error("a deliberate fault (BEACHWORKS_TEST_FAULT)");
}

}  // namespace bw::app
