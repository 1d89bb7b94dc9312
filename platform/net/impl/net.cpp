// Downloads on libcurl's multi interface, advanced once per frame from a World hook, and
// file:// reads inside the content folder, completed at the next poll like any transfer.
// libcurl is loaded on first use (curl_library.h).
#include "platform/net/net.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "platform/core/world.h"
#include "platform/net/impl/curl_library.h"
#include "platform/os/os.h"

namespace bw::net {

namespace {

// Whole mebibytes are written as MiB, the rest as KiB rounded down: 4194304 gives "4 MiB", 262144
// gives "256 KiB".
std::string KiB(size_t bytes) {
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                    : std::to_string(bytes / 1024) + " KiB";
}

using detail::Curl;

// Owns one curl URL parser for a scope. The member order matters: curl must be initialised before
// h, whose initialiser calls through it.
struct UrlHandle {
  const Curl& curl;
  CURLU* h = curl.url();
  explicit UrlHandle(const Curl& c) : curl(c) {}
  ~UrlHandle() { curl.url_cleanup(h); }
  bool Set(const std::string& url, unsigned flags) const {
    return h && curl.url_set(h, CURLUPART_URL, url.c_str(), flags) == CURLUE_OK;
  }
  std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const {
    char* out = nullptr;
    if (!h || curl.url_get(h, part, &out, flags) != CURLUE_OK || !out) return std::nullopt;
    std::string s(out);
    // The string was allocated by curl and has to go back through curl's own free, after the copy
    // is made.
    curl.free(out);
    return s;
  }
};

}  // namespace

std::optional<std::string> CheckAddress(std::string_view url, const std::filesystem::path& fileRoot,
                                        std::filesystem::path* localPath) {
  namespace fs = std::filesystem;
  if (url.empty()) return "empty address";
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return "spaces, control or non-ASCII characters in the address";
  const std::string lower = [&] {
    std::string s(url.substr(0, 8));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  if (lower.starts_with("http://") || lower.starts_with("https://")) {
    if (auto why = os::CheckUrl(url)) return why;
    return std::nullopt;
  }
  if (!lower.starts_with("file://")) return "only http, https and file:// addresses are downloaded";
  if (fileRoot.empty()) return "file:// addresses are not allowed here";
  std::string noCurl;
  const Curl* curl = detail::LoadCurl(noCurl);
  if (!curl) return noCurl;
  UrlHandle u(*curl);
  // The flag lets curl parse the scheme even when this build of the library cannot transfer it;
  // the file is read without curl.
  if (!u.Set(std::string(url), CURLU_NON_SUPPORT_SCHEME)) return "not a valid file:// address";
  if (auto host = u.Get(CURLUPART_HOST); host && !host->empty() && *host != "localhost")
    return "a file:// address must name a local file";
  auto path = u.Get(CURLUPART_PATH, CURLU_URLDECODE);
  if (!path || path->empty() || path->find('\0') != std::string::npos) return "not a valid file:// address";
  std::error_code ec;
  // Both paths are resolved through symbolic links and ".." before they are compared, so neither
  // can lead out of the folder unnoticed. The file itself need not exist yet; Poll reports a
  // missing one.
  const fs::path root = fs::weakly_canonical(fileRoot, ec);
  const fs::path file = fs::weakly_canonical(fs::path(*path), ec);
  if (ec) return "cannot resolve the file's path";
  // Compared by path component, not as text: with root /game/content, the file /game/content2/a
  // gives ../content2/a and is refused, though a prefix test would pass it. A result of "." is the
  // folder itself.
  const fs::path rel = file.lexically_relative(root);
  if (rel.empty() || *rel.begin() == ".." || rel == ".") return "the file is outside the content folder";
  if (localPath) *localPath = file;
  return std::nullopt;
}

std::optional<std::string> ResolveAddress(std::string_view base, std::string_view reference) {
  std::string noCurl;
  const Curl* curl = detail::LoadCurl(noCurl);
  if (!curl) return std::nullopt;
  UrlHandle u(*curl);
  constexpr unsigned flags = CURLU_NON_SUPPORT_SCHEME;
  // Setting a URL on a handle that already holds one makes curl resolve it against the first, so
  // the base has to go in first. From /list/index.xml, ../pictures/a.png becomes /pictures/a.png.
  if (!u.Set(std::string(base), flags) || !u.Set(std::string(reference), flags)) return std::nullopt;
  return u.Get(CURLUPART_URL);
}

// The transfers of one service: curl's easy handles in one multi handle, and file reads that
// complete at the next poll.
struct Transfers {
  // State curl points into while a transfer runs, held by unique_ptr so that its address stays
  // fixed. The weak_ptr lets the transfer notice that nobody holds the download any more.
  struct Http {
    std::weak_ptr<Download> download;
    size_t cap = 0;
    bool overCap = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };
  const Curl* curl = nullptr;  // loaded with the first transfer over HTTP
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::unique_ptr<Http>> http;
  struct File {
    // Unlike an HTTP transfer, a queued read shares ownership, so it completes at the next Poll
    // even if the caller has let go.
    std::shared_ptr<Download> download;
    std::filesystem::path path;
    size_t cap = 0;
  };
  std::vector<File> files;

  // Easy handles leave the multi handle and are closed before it is closed. The Http records
  // outlive this body, so curl's buffers stay valid throughout the cleanup.
  ~Transfers() {
    if (!multi) return;
    for (auto& [easy, h] : http) {
      curl->multi_remove_handle(multi, easy);
      curl->easy_cleanup(easy);
    }
    curl->multi_cleanup(multi);
  }

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* h = static_cast<Http*>(user);
    auto d = h->download.lock();
    const size_t n = size * count;
    if (!d) return 0;  // nobody wants it any more: abort
    // Covers bodies whose length the server did not announce. With a cap of 262144 and 262000
    // bytes held, a chunk of 200 would make 262200, so none of it is stored.
    if (d->body_.size() + n > h->cap) {
      h->overCap = true;
      return 0;  // curl aborts the transfer with a write error
    }
    d->body_.append(data, n);
    return n;
  }

  // The common end of file reads and HTTP transfers. A picture is decoded here, and a failed
  // decode becomes the download's error; any error drops the body and picture, so no partial
  // result remains visible.
  static void Finish(Download& d, std::string error, const Limits& limits) {
    d.done_ = true;
    if (error.empty() && d.kind_ == BodyKind::Picture) {
      std::string why;
      d.picture_ = DecodePicture(d.body_, limits.pictureSide, why);
      if (!d.picture_) error = "not a picture (" + why + ")";
    }
    if (!error.empty()) {
      d.error_ = os::Printable(d.url_, 200) + ": " + error;
      d.body_.clear();
      d.picture_.reset();
    }
  }

  void StartHttp(const std::shared_ptr<Download>& d, const Limits& limits) {
    std::string noCurl;
    // Nothing of curl is touched until the first HTTP download. If no handle can be had, the
    // download ends at once with the reason, and the caller still gets a normal, finished object.
    if (!multi) {
      curl = detail::LoadCurl(noCurl);
      multi = curl ? curl->multi_init() : nullptr;
      if (curl && !multi) noCurl = "cannot start a transfer";
    }
    CURL* easy = multi ? curl->easy_init() : nullptr;
    if (!easy) {
      Finish(*d, noCurl.empty() ? "cannot start a transfer" : noCurl, limits);
      return;
    }
    auto h = std::make_unique<Http>();
    h->download = d;
    h->cap = d->kind_ == BodyKind::Picture ? limits.pictureBytes : limits.documentBytes;
    curl->easy_setopt(easy, CURLOPT_URL, d->url_.c_str());
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // easy_setopt is variadic and converts nothing, so each number must already have the type curl
    // reads: long here, curl_off_t for the size cap.
    curl->easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(h->cap));
    // Keeps curl from using signals for its time-outs, which would affect the whole process.
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl->easy_setopt(easy, CURLOPT_USERAGENT, "Beachworks");
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfers::Write);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, h.get());
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, h->errorBuffer);
    // Only registers the transfer; data starts to move when Poll calls multi_perform.
    curl->multi_add_handle(multi, easy);
    http.emplace(easy, std::move(h));
  }

  void CompleteHttp(CURL* easy, CURLcode code, const Limits& limits) {
    auto it = http.find(easy);
    if (it == http.end()) return;
    Http& h = *it->second;
    if (auto d = h.download.lock()) {
      std::string error;
      long status = 0;
      curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      // The cap is tested first because a stop from Write reaches here as a general write error.
      // The HTTP status comes last: curl counts a 404 with a complete body as success.
      if (h.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        error = "body larger than " + KiB(h.cap);
      } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        error = "more than " + std::to_string(limits.maxRedirects) + " redirects";
      } else if (code != CURLE_OK) {
        error = h.errorBuffer[0] ? std::string(h.errorBuffer) : curl->easy_strerror(code);
      } else if (status >= 400) {
        error = "HTTP status " + std::to_string(status);
      }
      Finish(*d, std::move(error), limits);
    }
    // The record is erased last, since h and the error buffer registered with curl live in it.
    curl->multi_remove_handle(multi, easy);
    curl->easy_cleanup(easy);
    http.erase(it);
  }

  void Poll(const Limits& limits) {
    // File reads first: they were started during the last frame.
    for (auto& f : std::exchange(files, {})) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(f.path, ec);
      std::string error;
      if (ec || !std::filesystem::is_regular_file(f.path, ec)) {
        // The size is checked before the body is resized, so a file over the cap is never loaded.
        // One that shrinks in between fails the read.
        error = "no such file";
      } else if (size > f.cap) {
        error = "body larger than " + KiB(f.cap);
      } else {
        std::ifstream in(f.path, std::ios::binary);
        f.download->body_.resize(size);
        if (!in.read(f.download->body_.data(), static_cast<std::streamsize>(size)))
          error = "cannot read the file";
        f.download->expected_ = size;
      }
      Finish(*f.download, std::move(error), limits);
    }
    // Also guards the calls below: curl and multi may still be null when no HTTP transfer has been
    // started.
    if (http.empty()) return;
    // Transfers whose every handle was dropped are abandoned.
    for (auto it = http.begin(); it != http.end();) {
      if (it->second->download.expired()) {
        curl->multi_remove_handle(multi, it->first);
        curl->easy_cleanup(it->first);
        it = http.erase(it);
      } else {
        ++it;
      }
    }
    int running = 0;
    curl->multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
      // The code is passed by value because CompleteHttp removes the handle, after which msg is no
      // longer valid.
      if (msg->msg == CURLMSG_DONE) CompleteHttp(msg->easy_handle, msg->data.result, limits);
    }
    // Only unfinished transfers are left in the map here. An unknown length comes back as -1 and
    // leaves expected_ unchanged.
    for (auto& [easy, h] : http) {
      curl_off_t length = -1;
      curl->easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (auto d = h->download.lock(); d && length > 0) d->expected_ = static_cast<size_t>(length);
    }
  }
};

// Held at 0.99 until the transfer is done, even with every byte in: 1 MiB of 4 gives 0.25, all 4
// give 0.99. An unknown length gives 0 until then, and so does a failure, whose body is empty.
float Download::progress() const {
  if (done_)
    return error_.empty() ? 1.0f : std::min(0.99f, expected_ ? float(body_.size()) / float(expected_) : 0.0f);
  if (!expected_) return 0.0f;
  return std::min(0.99f, static_cast<float>(body_.size()) / static_cast<float>(expected_));
}

NetService::NetService(World& world) : world_(world), transfers_(std::make_unique<Transfers>()) {
  // Input is the first point of a frame: a download that ends now is seen by this frame's scripts.
  hook_ = world_.AddHook(Phase::Input, [this] { Poll(); });
}

// The hook captures this, so it goes before transfers_ is destroyed.
NetService::~NetService() { world_.RemoveHook(hook_); }

NetService& NetService::Of(World& world) { return world.Service<NetService>(); }

void NetService::SetFileRoot(std::filesystem::path root) { fileRoot_ = std::move(root); }

DownloadPtr NetService::Start(std::string_view url, BodyKind kind) {
  auto d = std::make_shared<Download>();
  d->url_ = std::string(url);
  d->kind_ = kind;
  std::filesystem::path file;
  if (auto why = CheckAddress(url, fileRoot_, &file)) {
    d->refused_ = true;
    d->done_ = true;
    d->error_ = os::Printable(url, 200) + ": refused: " + *why;
    return d;
  }
  // The byte cap is fixed now, whereas pictureSide is read from the limits in force when the
  // transfer finishes.
  const size_t cap = kind == BodyKind::Picture ? limits_.pictureBytes : limits_.documentBytes;
  if (!file.empty())
    transfers_->files.push_back({d, file, cap});
  else
    transfers_->StartHttp(d, limits_);
  return d;
}

void NetService::Poll() { transfers_->Poll(limits_); }

size_t NetService::Running() const { return transfers_->http.size() + transfers_->files.size(); }

DownloadPtr DownloadText(std::string_view url) {
  return NetService::Of(World::Current()).Start(url, BodyKind::Document);
}

DownloadPtr DownloadPicture(std::string_view url) {
  return NetService::Of(World::Current()).Start(url, BodyKind::Picture);
}

}  // namespace bw::net
