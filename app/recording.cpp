/*
 * Turns a play into an input file that can be played again: a JSON header with what the play
 * started from, then the recorder's events. Each save rewrites the whole file, so what is on disk
 * is a complete recording up to that moment. The constructor starts the clock that MaybeWrite
 * measures against, and each Write restarts it. The content checksum stored in the header is what
 * ReplayMismatch later compares with the folder at hand.
 */
#include "app/recording.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/version.h"
#include "platform/log/log.h"
#include "platform/prefs/impl/file_ops.h"

namespace bw::app {
namespace fs = std::filesystem;

std::string ContentChecksum(const fs::path& contentDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overloads stop the walk on an error instead of throwing. A missing folder
  // therefore gives the hash of no files, which is the start value below.
  for (auto it = fs::recursive_directory_iterator(contentDir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    fs::path rel = it->path().lexically_relative(contentDir);
    // Only the first part of the relative path counts: playthroughs/a.json is skipped,
    // levels/playthroughs/a.json is hashed.
    if (*rel.begin() == "playthroughs") continue;
    files.push_back(rel);
  }
  // Directory order differs between file systems, and the hash depends on order.
  std::sort(files.begin(), files.end());
  // FNV-1a, 64 bits: a change of any byte or name shows; no adversary to resist.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  for (const fs::path& rel : files) {
    const std::string name = rel.generic_string();
    // The extra byte is the terminating null, which parts name from content: file "ab" holding "c"
    // must not hash like file "a" holding "bc".
    mix(name.c_str(), name.size() + 1);
    std::ifstream in(contentDir / rel, std::ios::binary);
    // The last read of a file comes up short and fails, yet gcount still reports its bytes. A file
    // of 70000 bytes is mixed as 65536, then 4464, and the next read of 0 ends the loop.
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) mix(buffer, static_cast<size_t>(in.gcount()));
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

namespace {
// Monotonic seconds from an arbitrary start: only differences mean anything, and setting the
// system clock does not disturb them.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// The formatted text must fit 40 bytes with its null; the formats used here give 20 characters.
std::string UtcNow(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}
}  // namespace

PlayRecording::PlayRecording(World& world, fs::path file, RecordingHeader header)
    : recorder_(world), file_(std::move(file)), header_(std::move(header)), lastWrite_(WallSeconds()) {
  if (header_.comment.empty()) header_.comment = "Recorded " + UtcNow("%Y-%m-%d %H:%M UTC") + ".";
}

std::string PlayRecording::Header(const std::string& outcome, bool frames) const {
  nlohmann::ordered_json h;
  h["comment"] = header_.comment;
  if (header_.fullGame)
    h["fullGame"] = true;
  else if (header_.level)
    h["level"] = *header_.level;
  // A level left midway gets no "expect", while a full game may well end as "running".
  if (outcome == "complete" || outcome == "over" || (header_.fullGame && outcome == "running"))
    h["expect"] = outcome;
  h["seed"] = header_.seed;
  if (header_.dev) h["dev"] = true;
  h["version"] = GameVersion();
  h["revision"] = GameRevision();
  if (!header_.content.empty()) h["content"] = header_.content;
  h["recorded"] = UtcNow("%Y-%m-%dT%H:%M:%SZ");
  h["screen"] = {header_.screenWidth, header_.screenHeight};
  if (!header_.profile.empty()) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [key, value] : header_.profile) p[key] = value;
    h["profile"] = p;
  }
  // The controls text must be valid JSON, since this parse throws on anything else.
  if (!header_.controls.empty()) h["controls"] = nlohmann::ordered_json::parse(header_.controls);
  // A recording ends where the play ended, not at the outcome.
  if (frames) h["frames"] = std::max<uint64_t>(recorder_.Frames(), 1);
  std::string text = h.dump(1);
  // The comment is set in any case, so the object is not empty and the comma added below follows a
  // member.
  text.pop_back();  // the closing brace: the events follow
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text + ",\n \"events\": [\n";
}

std::string PlayRecording::Json(const std::string& outcome) const {
  return Header(outcome, true) + recorder_.EventsJson() + "\n ]\n}\n";
}

bool PlayRecording::Write(const std::string& outcome) {
  // Set before the outcome is known, so after a failed write MaybeWrite waits another 10 s instead
  // of trying again every frame.
  lastWrite_ = WallSeconds();
  if (file_.empty()) return true;
  const std::string error = prefs::impl::WriteAtomically(file_, Json(outcome));
  if (error.empty()) return true;
  log::Line("record: cannot write " + file_.string() + ": " + error);
  return false;
}

void PlayRecording::MaybeWrite() {
  // The play is still going on here; the Write at its end replaces this outcome with the real one.
  if (WallSeconds() - lastWrite_ >= 10) Write("running");
}

std::vector<std::pair<std::string, int>> ReadProfile(const fs::path& prefsFile) {
  std::vector<std::pair<std::string, int>> out;
  std::ifstream in(prefsFile, std::ios::binary);
  if (!in) return out;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions off, broken text gives a discarded value, which is not an object and so yields
  // an empty profile.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const bool keyOk = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '_';
    });
    // Fractions, strings and booleans are dropped: {"level": 3, "volume": 0.5} gives level alone.
    if (keyOk && it->is_number_integer()) out.emplace_back(key, it->get<int>());
  }
  return out;
}

std::vector<std::string> ReplayMismatch(const input::InputFile& file, const fs::path& contentDir) {
  std::vector<std::string> why;
  // A file that names no version, or no content, is not held to it.
  if (!file.version.empty() && file.version != GameVersion())
    why.push_back(file.file + ": recorded with beachworks " + file.version + " (revision " +
                  (file.revision.empty() ? "unknown" : file.revision) + "); this is " + VersionLine());
  if (!file.content.empty()) {
    const std::string here = ContentChecksum(contentDir);
    if (here != file.content)
      why.push_back(file.file + ": recorded on other content (checksum " + file.content + "; this content " +
                    here + ")");
  }
  return why;
}

fs::path NextRecordingFile(const fs::path& dir, const std::string& what, size_t keep) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::vector<fs::path> old;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") old.push_back(e.path());
  // Names begin with the UTC time: name order is age order.
  std::sort(old.begin(), old.end());
  // Makes room for the new file: with keep 3 and five recordings, three go and two stay. A keep of
  // 0 removes nothing.
  while (keep > 0 && old.size() >= keep) {
    fs::remove(old.front(), ec);
    // Dropped from the list even if the removal failed, so the loop ends.
    old.erase(old.begin());
  }
  fs::path file = dir / (UtcNow("%Y-%m-%dT%H-%M-%S-") + what + ".json");
  // Plays begun within the same second would share a name; the second gets "-2", the next "-3".
  for (int n = 2; fs::exists(file, ec); ++n)
    file = dir / (UtcNow("%Y-%m-%dT%H-%M-%S-") + what + "-" + std::to_string(n) + ".json");
  return file;
}

}  // namespace bw::app
