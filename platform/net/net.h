#pragma once
// Downloads of small text documents and pictures, as the scripts see them. A download starts
// at once and proceeds inside the World's net service, which advances every transfer once per
// frame on the main thread; scripts poll `isDone()` (a routine waits with WaitUntil). No thread
// of the service is visible to them and no call blocks.
//
//   auto list = bw::net::DownloadText(bw::os::ServerBaseAddress() + "/ninefoldads/nf_android_icon.xml");
//   co_await bw::WaitUntil([list] { return list->isDone(); });
//   if (!list->error().empty()) bw::log::Line("Quillo icon ERROR: " + list->error());
//
// Accepted addresses: http and https (redirects only to http or https, at most
// Limits::maxRedirects of them) and file:// naming a file inside the content folder. Every
// refusal or failure (bad address, time-out, HTTP status 400 and up, a body over its cap, a
// truncated body, a picture that does not decode) ends the download with an error text that
// names the address and the reason. Nothing here writes to the log.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {
class World;
}

namespace bw::net {

/// What a download fetches; each kind has its own size cap.
enum class BodyKind { Document, Picture };

/// A decoded picture: RGBA8 rows, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct Limits {
  size_t documentBytes = 256 * 1024;      ///< cap of a document body
  size_t pictureBytes = 4 * 1024 * 1024;  ///< cap of a picture body
  int pictureSide = 4096;                 ///< widest and highest picture decoded, in pixels
  long connectTimeoutMs = 10000;          ///< from the start to an open connection
  long totalTimeoutMs = 30000;            ///< from the start to the last byte
  int maxRedirects = 5;
};

/// One transfer. Shared between the service and whoever started it; dropping every handle of a
/// running download abandons it.
class Download {
 public:
  const std::string& url() const { return url_; }
  BodyKind kind() const { return kind_; }
  /// The transfer has ended, with or without an error.
  bool isDone() const { return done_; }
  /// Empty unless the download failed or was refused.
  const std::string& error() const { return error_; }
  /// True when the address was refused before any transfer started.
  bool refused() const { return refused_; }
  /// Fraction of the body received: exactly 1 only once the whole body has arrived without
  /// error (and, for a picture, decoded); below 1 otherwise.
  float progress() const;
  /// The body as received (a document's text); empty after an error.
  const std::string& text() const { return body_; }
  /// The decoded picture of a successful picture download, else null.
  const Picture* picture() const { return picture_ ? &*picture_ : nullptr; }

 private:
  friend class NetService;
  friend struct Transfers;
  std::string url_;
  BodyKind kind_ = BodyKind::Document;
  bool done_ = false, refused_ = false;
  std::string error_;
  std::string body_;
  size_t expected_ = 0;  // Content-Length when the server gave one
  std::optional<Picture> picture_;
};

using DownloadPtr = std::shared_ptr<Download>;

/// The World's downloads (a World service). Transfers advance at the start of each frame.
class NetService {
 public:
  explicit NetService(World& world);
  ~NetService();
  NetService(const NetService&) = delete;
  NetService& operator=(const NetService&) = delete;

  static NetService& Of(World& world);

  /// Starts a download. A refused address gives a download that is already done with its error.
  DownloadPtr Start(std::string_view url, BodyKind kind);

  /// The folder file:// addresses must lie in (the content folder); empty refuses every
  /// file:// address.
  void SetFileRoot(std::filesystem::path root);
  const std::filesystem::path& FileRoot() const { return fileRoot_; }
  void SetLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }

  /// Advances every transfer without waiting (the frame hook calls this once per frame).
  void Poll();
  /// Transfers still running.
  size_t Running() const;

 private:
  World& world_;
  std::filesystem::path fileRoot_;
  Limits limits_;
  std::unique_ptr<struct Transfers> transfers_;
  uint64_t hook_ = 0;
};

/// Why `url` would be refused for `kind` with `fileRoot` as the content folder, or nullopt
/// when it is acceptable. `localPath` receives the file of an accepted file:// address.
std::optional<std::string> CheckAddress(std::string_view url, const std::filesystem::path& fileRoot,
                                        std::filesystem::path* localPath = nullptr);

/// `reference` read against `base` the way a web page reads its links: an absolute address
/// stays as it is, "../pictures/a.png" is taken relative to the base's folder. Nullopt when
/// either is not an address. Whatever comes out is checked again when downloaded.
std::optional<std::string> ResolveAddress(std::string_view base, std::string_view reference);

/// Starts a document or picture download in the current World.
DownloadPtr DownloadText(std::string_view url);
DownloadPtr DownloadPicture(std::string_view url);

/// Decodes a PNG or JPEG body; nullopt with the reason in `error` when it does not decode or
/// is wider or higher than `maxSide`.
std::optional<Picture> DecodePicture(std::string_view body, int maxSide, std::string& error);


}  // namespace bw::net
