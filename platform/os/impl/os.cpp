// Web addresses, quitting, device flags, settings and the local date.
#include "platform/os/os.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/log/log.h"

// POSIX leaves this declaration to the program; Spawn passes it on so that the opener inherits our
// environment.
extern char** environ;

namespace bw::os {

namespace {

// The initial values here are repeated in ResetForTests, so a new field or a changed default has
// to be entered in both places. The mutex is not recursive: a function that holds it must not call
// another one that locks it.
struct State {
  std::mutex mutex;
  UrlOpener opener = UrlOpener::Record;
  std::vector<std::string> opened;
  bool activity = false;
  int sleepTimeout = kSleepSystemSetting;
  std::string platform = "LinuxPlayer";
  std::string applicationIdentifier = "com.beachworks.game";
  bool developmentBuild = false;
  std::string storeWebHost = "play.google.com";
  std::string serverBaseAddress;
  std::optional<LocalDate> date;
};

// Built on the first call, so a setter that runs during static initialisation still finds a
// complete State.
State& S() {
  static State s;
  return s;
}

// Kept outside State as an atomic, so the quit functions need no lock; ResetForTests has to clear
// it separately.
std::atomic<bool> g_quit{false};

// The cast matters: the ctype functions are undefined for negative values, which a plain char
// holds for bytes from 0x80 up where char is signed.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A host name: dot-separated labels of letters, digits and inner hyphens (IPv4 fits too).
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  // The test is <= so that a trailing dot gives one more, empty label: "a." reaches start 2 with
  // size 2 and is refused. After the last label start becomes size + 1, which ends the loop.
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) dot = host.size();
    std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!IsAlnum(c) && c != '-') return false;
    start = dot + 1;
  }
  return true;
}

bool IsIpv6(std::string_view inside) {
  if (inside.empty()) return false;
  for (char c : inside)
    if (!IsHex(c) && c != ':' && c != '.') return false;
  return inside.find(':') != std::string_view::npos;
}

// Characters allowed after the authority: unreserved, reserved, and percent escapes.
std::optional<std::string> CheckRest(std::string_view rest) {
  static const std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '%') {
      // Both digits must lie inside the text: in "%41" the index 0 + 2 is below the size 3, while
      // "%4" stops here before anything past its end is read.
      if (i + 2 >= rest.size() || !IsHex(rest[i + 1]) || !IsHex(rest[i + 2]))
        return "a '%' not followed by two hex digits";
      i += 2;
      continue;
    }
    if (!IsAlnum(c) && kAllowed.find(c) == std::string_view::npos)
      return std::string("the character '") + c + "', not allowed in an address";
  }
  return std::nullopt;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Returns once the opener has been started, without waiting for it; the exit status is collected
// in the background and dropped.
bool Spawn(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener's chatter must not mix with the development log.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // argv needs writable char pointers, hence two local strings, which outlive the posix_spawnp
  // call that reads them.
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};  // one argument: no shell, no splitting
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so the log line below uses rc and not errno.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log::Line("OpenURL: cannot start xdg-open: " + std::string(std::strerror(rc)));
    return false;
  }
  // Reap the opener when it exits, so that no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

// ---- web addresses ----------------------------------------------------------------------------

std::optional<std::string> CheckUrl(std::string_view url) {
  if (url.empty()) return "an empty address";
  // This scan comes first so that the scheme, host or character quoted in a later reason is known
  // to be printable ASCII.
  for (unsigned char c : url) {
    if (c == ' ') return "a space in the address";
    if (c < 0x20 || c == 0x7f) return "a control character in the address";
    if (c >= 0x80) return "a character outside printable ASCII (escape it with %)";
  }
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "no scheme (expected http:// or https://)";
  const std::string_view scheme = url.substr(0, colon);
  if (!EqualNoCase(scheme, "http") && !EqualNoCase(scheme, "https"))
    return "only http and https addresses are opened, not \"" + std::string(scheme) + "\"";
  std::string_view rest = url.substr(colon + 1);
  // "http:example" stops here: what follows the colon must begin with two slashes. A colon at the
  // very end leaves an empty rest, which is refused the same way.
  if (rest.substr(0, 2) != "//") return "no host (expected " + std::string(scheme) + "://host)";
  rest.remove_prefix(2);
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  const std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (authority.empty()) return "no host";
  if (authority.find('@') != std::string_view::npos) return "a user name in the address";
  std::string_view host = authority, port;
  // Brackets are handled first because the address inside has colons of its own. "[::1]:8080"
  // closes at index 4, which leaves ":8080" and so the port "8080".
  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos || !IsIpv6(authority.substr(1, close - 1)))
      return "a malformed IPv6 host";
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return "a malformed host";
      port = after.substr(1);
      if (port.empty()) return "an empty port";
    }
  } else {
    // The last colon splits off the port. An unbracketed IPv6 address leaves colons in the host
    // part, and IsHostName then refuses it.
    const size_t c = authority.rfind(':');
    if (c != std::string_view::npos) {
      host = authority.substr(0, c);
      port = authority.substr(c + 1);
      if (port.empty()) return "an empty port";
    }
    if (!IsHostName(host)) return "a malformed host \"" + std::string(host) + "\"";
  }
  if (!port.empty()) {
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow; 70000 gets
    // through the loop and is refused by the range test. Leading zeros count as digits: "00080" is
    // port 80.
    if (port.size() > 5) return "a port out of range";
    int value = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return "a port that is not a number";
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return "a port out of range";
  }
  return CheckRest(tail);
}

void SetUrlOpener(UrlOpener opener) {
  std::lock_guard lock(S().mutex);
  S().opener = opener;
}

UrlOpener GetUrlOpener() {
  std::lock_guard lock(S().mutex);
  return S().opener;
}

// Every address passes CheckUrl before it is recorded or handed to Spawn. A refused one is logged
// through Printable because it may hold control bytes; an accepted one is plain ASCII by then and
// is logged as it is.
bool OpenURL(std::string_view url) {
  if (auto why = CheckUrl(url)) {
    log::Line("OpenURL refused \"" + Printable(url) + "\": " + *why);
    return false;
  }
  UrlOpener opener;
  {
    // The mode is read and the address recorded under one lock, so a change of mode cannot fall
    // between them. Logging and spawning happen after the lock is released.
    std::lock_guard lock(S().mutex);
    opener = S().opener;
    if (opener == UrlOpener::Record) S().opened.emplace_back(url);
  }
  log::Line("OpenURL " + std::string(url));
  // Record mode short-circuits to true, so no process is started.
  return opener == UrlOpener::Record || Spawn(std::string(url));
}

std::vector<std::string> OpenedUrls() {
  std::lock_guard lock(S().mutex);
  return S().opened;
}

void ClearOpenedUrls() {
  std::lock_guard lock(S().mutex);
  S().opened.clear();
}

// ---- quitting ----------------------------------------------------------------------------------

void Quit() { g_quit = true; }
bool QuitRequested() { return g_quit; }
void ClearQuit() { g_quit = false; }

// ---- device ------------------------------------------------------------------------------------

void SetActivityIndicator(bool on) {
  {
    std::lock_guard lock(S().mutex);
    // Setting the same value again returns before the log line, which keeps the log to real
    // changes.
    if (S().activity == on) return;
    S().activity = on;
  }
  log::Line(on ? "activity indicator on" : "activity indicator off");
}

bool ActivityIndicatorOn() {
  std::lock_guard lock(S().mutex);
  return S().activity;
}

void SetSleepTimeout(int seconds) {
  // -2, -1, 0 and any positive number pass; -3 is refused and the previous timeout stays in force.
  if (seconds < kSleepSystemSetting) {
    log::Line("sleep timeout " + std::to_string(seconds) +
              " refused: seconds, -1 (never) or -2 (system setting)");
    return;
  }
  std::lock_guard lock(S().mutex);
  S().sleepTimeout = seconds;
}

int SleepTimeout() {
  std::lock_guard lock(S().mutex);
  return S().sleepTimeout;
}

// ---- settings ----------------------------------------------------------------------------------

bool SetPlatform(std::string_view name) {
  // The comparison is exact, case included: "android" is refused and the earlier name kept.
  if (name != "Android" && name != "IPhonePlayer" && name != "LinuxPlayer") {
    log::Line("platform \"" + Printable(name) + "\" refused: Android, IPhonePlayer or LinuxPlayer");
    return false;
  }
  std::lock_guard lock(S().mutex);
  S().platform = std::string(name);
  return true;
}
const std::string& Platform() { return S().platform; }

bool SetApplicationIdentifier(std::string_view id) {
  // The empty test must come first, since front() and back() are undefined on an empty view.
  bool ok = !id.empty() && id.front() != '.' && id.back() != '.';
  for (char c : id) ok = ok && (IsAlnum(c) || c == '_' || c == '.');
  if (!ok) {
    log::Line("application identifier \"" + Printable(id) + "\" refused: letters, digits, '_' and '.'");
    return false;
  }
  std::lock_guard lock(S().mutex);
  S().applicationIdentifier = std::string(id);
  return true;
}
const std::string& ApplicationIdentifier() { return S().applicationIdentifier; }

void SetDevelopmentBuild(bool on) {
  std::lock_guard lock(S().mutex);
  S().developmentBuild = on;
}
bool IsDevelopmentBuild() {
  std::lock_guard lock(S().mutex);
  return S().developmentBuild;
}

bool SetStoreWebHost(std::string_view host) {
  // A scheme, port or path is refused because ':' and '/' cannot occur in a label; StoreUrl adds
  // the scheme and slash itself.
  if (!IsHostName(host)) {
    log::Line("store web host \"" + Printable(host) + "\" refused: a bare host name such as play.google.com");
    return false;
  }
  std::lock_guard lock(S().mutex);
  S().storeWebHost = std::string(host);
  return true;
}
const std::string& StoreWebHost() { return S().storeWebHost; }

std::string StoreUrl(std::string_view pathAndQuery) {
  std::string url = "https://" + StoreWebHost();
  if (!pathAndQuery.empty() && pathAndQuery.front() != '/') url += '/';
  url += pathAndQuery;
  return url;
}

bool SetServerBaseAddress(std::string_view address) {
  // file:// addresses name the shipped documents; their paths are checked where they are read.
  std::optional<std::string> why;
  if (address.substr(0, 7) == "file://") {
    for (unsigned char c : address)
      if (c < 0x20 || c == 0x7f) why = "a control character in the address";
  } else if (!address.empty()) {
    why = CheckUrl(address);
  }
  if (why) {
    log::Line("server base address \"" + Printable(address) + "\" refused: " + *why);
    return false;
  }
  std::lock_guard lock(S().mutex);
  S().serverBaseAddress = std::string(address);
  return true;
}
const std::string& ServerBaseAddress() { return S().serverBaseAddress; }

void ResetForTests() {
  {
    std::lock_guard lock(S().mutex);
    State& s = S();
    s.opener = UrlOpener::Record;
    s.opened.clear();
    s.activity = false;
    s.sleepTimeout = kSleepSystemSetting;
    s.platform = "LinuxPlayer";
    s.applicationIdentifier = "com.beachworks.game";
    s.developmentBuild = false;
    s.storeWebHost = "play.google.com";
    s.serverBaseAddress.clear();
    s.date.reset();
  }
  ClearQuit();
}

// ---- local date --------------------------------------------------------------------------------

LocalDate Now() {
  {
    std::lock_guard lock(S().mutex);
    // An override is returned as stored and does not advance with time; callers get a copy.
    if (S().date) return *S().date;
  }
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. Its weekday
  // already starts at 0 for Sunday.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

void SetLocalDateOverride(std::optional<LocalDate> date) {
  std::lock_guard lock(S().mutex);
  S().date = date;
}

std::string Printable(std::string_view text, size_t max) {
  std::string out;
  for (unsigned char c : text) {
    // Checked before each character, so text of exactly `max` characters gets no dots. An escape
    // is never split and may overrun: with max 5, two letters and a control byte give 6 characters
    // before the cut.
    if (out.size() >= max) {
      out += "...";
      break;
    }
    // The unsigned loop variable puts bytes from 0x80 up above this limit instead of below zero.
    // They are escaped byte by byte, so a two-byte UTF-8 letter becomes two escapes.
    if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace bw::os
