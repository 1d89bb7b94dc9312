#pragma once
// A real HTTP server on 127.0.0.1 for download tests, on its own thread (the game has none):
// documents set by the test, and fixed fault modes.
//
//   /doc/<name>        a body set with Serve(); 404 when none is set
//   /missing           404
//   /truncated         Content-Length 1000, then 100 bytes and the connection closes
//   /huge              300 KiB with its Content-Length
//   /huge-chunked      300 KiB in chunks, no length
//   /huge-picture      5 MiB in chunks, no length
//   /stall             headers and 10 bytes, then nothing for 1.5 s
//   /slow              nothing at all for 1.5 s, then a small document
//   /redirect/N        N redirects, then /doc/good
//   /loop              a redirect to itself
//   /to-file           a redirect to file:///etc/passwd
#include <memory>
#include <string>

namespace bw::test {

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  /// "http://127.0.0.1:<port>"
  const std::string& base() const { return base_; }
  /// Serves `body` at /doc/<name>; later calls replace it.
  void Serve(const std::string& name, std::string body, std::string contentType = "text/xml");
  /// Requests answered under /doc/<name> so far.
  int Hits(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string base_;
};

/// A small valid PNG (w × h, one colour).
std::string MakePng(int w, int h);

}  // namespace bw::test
