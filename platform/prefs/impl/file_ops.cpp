#include "platform/prefs/impl/file_ops.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/log/log.h"

namespace bw::prefs::impl {
namespace {

std::string Reason(std::string_view step, const std::filesystem::path& path, int err) {
  std::string text(step);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(err);
  return text;
}

// Closes on scope exit unless released; keeps every early return in the write path leak-free.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  // close() can report a delayed write error (NFS, quota), so the write path checks it.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

std::string TemporaryPrefix(const std::filesystem::path& file) { return file.filename().string() + ".tmp-"; }

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Renames without replacing: RENAME_NOREPLACE where the file system has it, else a check
// first (the small race there is acceptable: one game process per data directory).
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  std::error_code ec;
  if (std::filesystem::exists(to, ec) || ec) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

ReadResult ReadWholeFile(const std::filesystem::path& file) {
  ReadResult result;
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever. It changes
  // nothing for a regular file.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {  // ENOTDIR: a parent is a file, so no file either
      result.status = ReadResult::Status::Absent;
    } else {
      // Permission, a link loop, an I/O error: the file may be good, it was only not read.
      result.status = ReadResult::Status::Unreadable;
      result.error = Reason("cannot open", file, errno);
    }
    return result;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    result.status = ReadResult::Status::Unreadable;
    result.error = Reason("cannot inspect", file, errno);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.status = ReadResult::Status::Unreadable;
    result.error = file.string() + " is not a regular file (" +
                   (S_ISDIR(st.st_mode)                          ? "a directory"
                    : S_ISFIFO(st.st_mode)                       ? "a named pipe"
                    : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                 : "a special file") +
                   ")";
    return result;
  }
  const std::string tooLarge = file.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
    result.error = tooLarge;
    return result;
  }
  // Reads one byte past the cap, so a file that grows while read is caught too.
  char buf[8192];
  while (result.bytes.size() <= kMaxFileBytes) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.status = ReadResult::Status::Unreadable;
      result.error = Reason("cannot read", file, errno);
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    result.bytes.append(buf, static_cast<size_t>(n));
  }
  if (result.bytes.size() > kMaxFileBytes) {
    result.error = tooLarge;
    result.bytes.clear();
    return result;
  }
  result.status = ReadResult::Status::Ok;
  return result;
}

std::string WriteAtomically(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create directory " + dir.string() + ": " + ec.message();

  // A name of our own (pid and counter, created exclusively) so that two processes never
  // write into the same temporary file.
  static unsigned counter = 0;
  std::filesystem::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = dir / (TemporaryPrefix(file) + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (raw < 0 && errno != EEXIST) return Reason("cannot create", temp, errno);
  }
  if (raw < 0) return Reason("cannot create", temp, EEXIST);
  Fd fd(raw);
  auto fail = [&](std::string_view step, const std::filesystem::path& path, int err) {
    ::unlink(temp.c_str());
    return Reason(step, path, err);
  };

  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write", temp, errno);
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the file: otherwise a power cut
  // could leave the new name pointing at an empty or partial file.
  if (::fsync(fd.Get()) != 0) return fail("cannot sync", temp, errno);
  if (fd.Close() != 0) return fail("cannot close", temp, errno);
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot replace", file, errno);

  // Makes the rename itself durable. File systems that cannot sync a directory say EINVAL;
  // the replace has happened there, so that is no failure.
  // A directory that may be written but not read (mode -wx) cannot be opened for the sync;
  // the file has been replaced all the same, so the save did happen.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.Get() < 0) return {};
  if (::fsync(dirFd.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return Reason("cannot sync directory", dir, errno);
  }
  return {};
}

std::string MoveAside(const std::filesystem::path& file, std::filesystem::path& aside) {
  std::string base = file.string() + ".corrupt-" + UtcStamp();
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
    int err = RenameNoReplace(file, candidate);
    if (err == 0) {
      aside = candidate;
      return {};
    }
    if (err != EEXIST) return Reason("cannot rename", file, err);
  }
  return "cannot rename " + file.string() + ": no free name " + base + "-N";
}

bool LoadFile(const std::filesystem::path& file, std::string_view tag,
              const std::function<std::string(const std::string& bytes)>& parse, std::string& keepOut) {
  keepOut.clear();
  RemoveLeftoverTemporaries(file);
  ReadResult read = ReadWholeFile(file);
  if (read.status == ReadResult::Status::Absent) return true;
  const std::string head = std::string(tag) + ": cannot load " + file.string() + ": ";
  if (read.status == ReadResult::Status::Unreadable) {
    // Not ours to move or replace: the player may have put it there. Saves leave it alone too.
    keepOut = read.error;
    bw::log::Line(head + read.error + "; left in place, starting from defaults and saving nothing this run");
    return false;
  }
  std::string reason = read.status == ReadResult::Status::Ok ? parse(read.bytes) : read.error;
  if (reason.empty()) return true;
  // Nothing is lost: the broken file is kept under a new name for the player or a developer
  // to inspect, out of the way of the next save.
  std::filesystem::path aside;
  std::string moveError = MoveAside(file, aside);
  std::string line = head + reason;
  if (moveError.empty()) {
    line += "; moved it aside to " + aside.string();
  } else {
    line += "; could not move it aside (" + moveError + ")";
  }
  bw::log::Line(line + "; starting from defaults");
  return false;
}

std::string Describe(std::string_view bytes, const json::Problem& problem) {
  if (!problem.pointer.empty()) return problem.pointer + ": " + problem.reason;
  const std::string at = json::LineColumn(bytes, problem.byte);
  return "line " + at.substr(0, at.find(':')) + ", column " + at.substr(at.find(':') + 1) + ": " +
         problem.reason;
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::filesystem::path HomeDir() {
  if (const char* home = Env("HOME")) return home;
  // No HOME (a service or a stripped environment): the account's entry still names it.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return std::filesystem::current_path();
}

void RemoveLeftoverTemporaries(const std::filesystem::path& file) {
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  const std::string prefix = TemporaryPrefix(file);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) {
      std::error_code ignored;  // best effort: a leftover we cannot remove harms nothing
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace bw::prefs::impl
