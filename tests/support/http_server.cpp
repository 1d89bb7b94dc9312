/*
 * Runs a real httplib server on a loopback port picked by the system, so download code meets true
 * sockets, lengths and broken transfers. The constructor registers the routes, binds, starts the
 * accept loop on its own thread and returns once that loop runs; the destructor stops and joins
 * it. Serve and Hits share two maps with the /doc handler under one mutex, while the fault routes
 * keep no state beyond a single response. MakePng stands apart and encodes a picture in memory.
 */
#include "support/http_server.h"

#include <httplib.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace bw::test {

struct HttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, std::pair<std::string, std::string>> docs;
  std::map<std::string, int> hits;
};

namespace {
// Sends the total rounded up to whole 16 KiB blocks, with no Content-Length: 300 KiB takes 19
// blocks, or 304 KiB. The count lives in the lambda, so each response starts from zero. A failed
// write, as when the client hangs up, returns false and ends the transfer.
void Chunks(httplib::Response& res, size_t total, const char* type) {
  res.set_chunked_content_provider(type, [total, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
    const std::string block(16 * 1024, 'x');
    if (sent >= total) {
      sink.done();
      return true;
    }
    sent += block.size();
    return sink.write(block.data(), block.size());
  });
}
}  // namespace

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
  auto& s = impl_->server;
  Impl* impl = impl_.get();
  // The pattern takes slashes too, so "big/quillostudioads/qs_ios_ads_settings.xml" is one name.
  s.Get(R"(/doc/(.+))", [impl](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(impl->mutex);
    const std::string name = req.matches[1];
    // Counted before the lookup, so a request that ends in 404 is a hit as well.
    ++impl->hits[name];
    auto it = impl->docs.find(name);
    if (it == impl->docs.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second.first, it->second.second.c_str());
  });
  s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  s.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1000, "text/xml", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // closes the connection short of the length
      const std::string part = "<games><count id=\"3\"/><game id=\"1\"><bundleId>com.x.game</bundleId>";
      sink.write(part.data(), part.size());
      return true;
    });
  });
  s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(300 * 1024, ' '), "text/xml");
  });
  // Without a length the client can find the excess only by counting what arrives; /huge announces
  // it in the header.
  s.Get("/huge-chunked",
        [](const httplib::Request&, httplib::Response& res) { Chunks(res, 300 * 1024, "text/xml"); });
  s.Get("/huge-picture",
        [](const httplib::Request&, httplib::Response& res) { Chunks(res, 5 * 1024 * 1024, "image/png"); });
  s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/xml", [n = 0](size_t, httplib::DataSink& sink) mutable {
      if (n++ == 0) return sink.write("<games>   ", 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      sink.done();
      return true;
    });
  });
  // httplib sends the response after the handler returns, so even the status line waits 1.5 s.
  s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("<games/>", "text/xml");
  });
  s.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    // The chain ends at a document that exists only if the test has served "good".
    res.set_redirect(n > 0 ? "/redirect/" + std::to_string(n - 1) : "/doc/good");
  });
  s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  s.Get("/to-file",
        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
  // One request per connection: an idle kept-alive connection would hold stop() for seconds.
  s.set_keep_alive_max_count(1);
  const int port = s.bind_to_any_port("127.0.0.1");
  base_ = "http://127.0.0.1:" + std::to_string(port);
  // The socket listens from here on; connections wait until the thread accepts them.
  impl_->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() before the accept loop runs would be lost, and the join would wait for ever.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
  // stop() has to precede join(), since the accept loop ends only then. A handler still asleep in
  // /stall or /slow can hold the join for the rest of its 1.5 s.
  impl_->server.stop();
  impl_->thread.join();
}

void HttpServer::Serve(const std::string& name, std::string body, std::string contentType) {
  std::lock_guard lock(impl_->mutex);
  impl_->docs[name] = {std::move(body), std::move(contentType)};
}

int HttpServer::Hits(const std::string& name) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->hits.find(name);
  return it == impl_->hits.end() ? 0 : it->second;
}

// Three bytes of 0x80 per pixel give a mid grey, and rows lie w * 3 bytes apart with no padding.
// The callback appends, so the result is whole in however many pieces it arrives.
std::string MakePng(int w, int h) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3, 0x80);
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &out, w, h, 3, rgb.data(), w * 3);
  return out;
}

}  // namespace bw::test
