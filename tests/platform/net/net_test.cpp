// Downloads against a real HTTP server on 127.0.0.1 and file:// reads in a content folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/net.h"
#include "support/http_server.h"
#include "support/world_fixture.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class NetTest : public WorldTest {
 protected:
  NetTest() {
    // The process id in the name keeps runs side by side out of one another's folder, which the
    // destructor deletes.
    root = fs::temp_directory_path() / ("bw_net_" + std::to_string(::getpid()));
    fs::create_directories(root / "promo");
    Write(root / "promo" / "list.xml", "<games/>");
    net().SetFileRoot(root);
    server.Serve("good", "<games><count id=\"2\"/></games>");
    net::Limits limits;
    limits.connectTimeoutMs = 2000;
    limits.totalTimeoutMs = 300;  // the fault modes stall for 1.5 s
    net().SetLimits(limits);
  }
  ~NetTest() override { fs::remove_all(root); }

  static void Write(const fs::path& p, const std::string& body) {
    std::ofstream(p, std::ios::binary) << body;
  }
  net::NetService& net() { return net::NetService::Of(world); }

  // Frames until the download ends; the wall-clock guard only keeps a broken build from hanging.
  net::DownloadPtr Fetch(const std::string& url, net::BodyKind kind = net::BodyKind::Document) {
    // Start returns before the transfer is over. It moves on as frames run, so the loop runs them
    // with a short sleep that leaves the server real time to answer.
    auto d = net().Start(url, kind);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!d->isDone() && std::chrono::steady_clock::now() < guard) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // If the guard runs out, the test fails here with the address, and the unfinished download is
    // still returned.
    EXPECT_TRUE(d->isDone()) << url;
    return d;
  }

  HttpServer server;
  fs::path root;
};

TEST_F(NetTest, GoodBodiesArriveWholeWithFullProgress) {
  auto doc = Fetch(server.base() + "/doc/good");
  EXPECT_EQ(doc->error(), "");
  EXPECT_EQ(doc->text(), "<games><count id=\"2\"/></games>");
  EXPECT_EQ(doc->progress(), 1.0f);

  server.Serve("pic.png", MakePng(8, 4), "image/png");
  auto pic = Fetch(server.base() + "/doc/pic.png", net::BodyKind::Picture);
  ASSERT_NE(pic->picture(), nullptr) << pic->error();
  EXPECT_EQ(pic->picture()->width, 8);
  EXPECT_EQ(pic->picture()->height, 4);
  // Four bytes a pixel: 8 x 4 x 4 = 128.
  EXPECT_EQ(pic->picture()->rgba.size(), 8u * 4u * 4u);

  // Three redirects stay within the limit of five that the fault cases run into, and the body must
  // equal the direct one.
  auto redirected = Fetch(server.base() + "/redirect/3");
  EXPECT_EQ(redirected->error(), "");
  EXPECT_EQ(redirected->text(), doc->text());
}

TEST_F(NetTest, NoDownloadEndsInTheFrameItStarts) {
  // Scripts start a download and wait for it; a file read still completes at the next poll.
  auto d = net().Start("file://" + (root / "promo" / "list.xml").string(), net::BodyKind::Document);
  // Unfinished even for a tiny local file, so a script's wait spans at least one frame; the single
  // frame below is then enough.
  EXPECT_FALSE(d->isDone());
  EXPECT_LT(d->progress(), 1.0f);
  Frames(1);
  EXPECT_TRUE(d->isDone());
  EXPECT_EQ(d->text(), "<games/>");
}

TEST_F(NetTest, FaultsEndAsOneErrorNamingAddressAndReason) {
  struct Case {
    std::string path;
    net::BodyKind kind;
    std::string reason;
  };
  // An empty reason matches whatever text follows, since find("") returns 0. Such a row rests on
  // the length check below, which asks for at least one character after the address and ": ".
  const std::vector<Case> cases = {
      {"/missing", net::BodyKind::Document, "HTTP status 404"},
      {"/doc/unknown", net::BodyKind::Document, "HTTP status 404"},
      {"/truncated", net::BodyKind::Document, ""},  // curl's own text about the short body
      {"/huge", net::BodyKind::Document, "body larger than 256 KiB"},
      {"/huge-chunked", net::BodyKind::Document, "body larger than 256 KiB"},
      {"/huge-picture", net::BodyKind::Picture, "body larger than 4 MiB"},
      {"/stall", net::BodyKind::Document, "timed out"},
      {"/slow", net::BodyKind::Document, "timed out"},
      {"/redirect/9", net::BodyKind::Document, "more than 5 redirects"},
      {"/loop", net::BodyKind::Document, "more than 5 redirects"},
      {"/to-file", net::BodyKind::Document, ""},  // a redirect may lead only to http or https
      {"/doc/good", net::BodyKind::Picture, "not a picture"},
  };
  for (const auto& c : cases) {
    auto d = Fetch(server.base() + c.path, c.kind);
    const std::string url = server.base() + c.path;
    // rfind from position 0 can match only at the very start, so this is a starts-with test for
    // the address and its separator.
    EXPECT_EQ(d->error().rfind(url + ": ", 0), 0u) << c.path << ": " << d->error();
    EXPECT_NE(d->error().find(c.reason), std::string::npos) << c.path << ": " << d->error();
    EXPECT_GT(d->error().size(), url.size() + 2) << c.path;
    EXPECT_EQ(d->text(), "") << c.path;
    EXPECT_EQ(d->picture(), nullptr) << c.path;
    // Progress below 1 and refused() being false tell a failed transfer from one that finished or
    // was turned down in Start. The redirect to a file counts as a failure, since the address
    // first asked for was acceptable.
    EXPECT_LT(d->progress(), 1.0f) << c.path;
    EXPECT_FALSE(d->refused()) << c.path;
  }
}

TEST_F(NetTest, OnlyHttpHttpsAndFilesInsideTheContentFolderAreFetched) {
  // A folder beside the content folder, of this run only: runs side by side must not share it.
  const std::string outsideName = "bw_net_outside_" + std::to_string(::getpid());
  const fs::path outside = root.parent_path() / outsideName;
  fs::create_directories(outside);
  Write(outside / "secret.xml", "<games/>");
  // The link's path lies inside the content folder while its target does not, so comparing the
  // path text alone would let it through.
  fs::create_symlink(outside, root / "promo" / "link-out");
  const std::string inside = "file://" + root.string();
  // The climbing paths lead to a file that exists: promo/.. is the root and one more .. its
  // parent, which holds the outside folder. A plain "no such file" could therefore not stand in
  // for the refusal. The second spelling writes the same dots as %2e.
  const std::vector<std::string> refused = {
      "",
      "ftp://127.0.0.1/list.xml",
      "gopher://127.0.0.1/",
      "javascript:alert(1)",
      "data:text/xml,<games/>",
      "file:///etc/passwd",
      inside + "/promo/../../" + outsideName + "/secret.xml",
      inside + "/promo/%2e%2e/%2e%2e/" + outsideName + "/secret.xml",
      inside + "/promo/link-out/secret.xml",
      "file://otherhost" + root.string() + "/promo/list.xml",
      "http://127.0.0.1:1/a b.xml",
      "http://127.0.0.1:1/\x01.xml",
      "http://user@127.0.0.1/list.xml",
  };
  for (const auto& url : refused) {
    auto d = net().Start(url, net::BodyKind::Document);
    // A refusal is complete when Start returns, without a frame, unlike a file read that is let
    // through.
    EXPECT_TRUE(d->isDone()) << url;
    EXPECT_TRUE(d->refused()) << url;
    EXPECT_NE(d->error().find("refused: "), std::string::npos) << url << ": " << d->error();
    EXPECT_EQ(d->error().find('\x01'), std::string::npos) << "control bytes are escaped";
  }
  // Refused addresses leave no transfer behind to be counted.
  EXPECT_EQ(net().Running(), 0u);
  fs::remove_all(outside);

  // Counterparts to the refusals: a plain path and one with a single dot still read, and a missing
  // file inside the folder is an ordinary error.
  EXPECT_EQ(Fetch(inside + "/promo/list.xml")->text(), "<games/>");
  EXPECT_EQ(Fetch(inside + "/promo/./list.xml")->text(), "<games/>");
  EXPECT_NE(Fetch(inside + "/promo/none.xml")->error().find("no such file"), std::string::npos);
  // 262145 bytes, one more than the limit, which holds for files as it does for HTTP bodies.
  Write(root / "promo" / "big.xml", std::string(256 * 1024 + 1, ' '));
  EXPECT_NE(Fetch(inside + "/promo/big.xml")->error().find("body larger than 256 KiB"), std::string::npos);
}

TEST_F(NetTest, PicturesAreCheckedBeforeTheyAreDecoded) {
  std::string error;
  EXPECT_TRUE(net::DecodePicture(MakePng(16, 16), 4096, error));
  EXPECT_FALSE(net::DecodePicture("not a picture", 4096, error));
  EXPECT_FALSE(net::DecodePicture("", 4096, error));
  // A header may claim a picture far larger than its body would decode to.
  std::string bomb = MakePng(4, 4);
  // A PNG has 8 bytes of signature, then the first chunk's 4-byte length and 4-byte type, so width
  // and height start at offset 16 with 4 bytes each. The explicit length 8 is needed because the
  // literal contains zero bytes. The error must be about the claimed size.
  bomb.replace(16, 8, std::string("\x00\x00\x27\x10\x00\x00\x27\x10", 8));  // 10000 x 10000
  EXPECT_FALSE(net::DecodePicture(bomb, 4096, error));
  EXPECT_NE(error.find("more than 4096"), std::string::npos) << error;
  // A truncated picture does not decode.
  const std::string png = MakePng(32, 32);
  EXPECT_FALSE(net::DecodePicture(png.substr(0, png.size() / 2), 4096, error));
}

TEST_F(NetTest, DroppedDownloadsAreAbandonedAndServiceTeardownIsClean) {
  net().Start(server.base() + "/slow", net::BodyKind::Document);  // handle dropped at once
  auto kept = net().Start(server.base() + "/stall", net::BodyKind::Document);
  Frames(2);
  // Two frames after both were started, just the transfer with a living handle remains. This has
  // to be read well before the 300 ms limit, which would end the kept one too.
  EXPECT_EQ(net().Running(), 1u);
  // The world ends with a transfer still running: the service cleans it up.
}

// The document's last segment is dropped before joining: list.xml goes, then .. removes a/,
// leaving promo/pictures/p.png. A reference with a scheme replaces the address whole, and one with
// a leading slash keeps just scheme and host.
TEST(NetAddress, RelativeReferencesReadAgainstTheDocument) {
  EXPECT_EQ(net::ResolveAddress("file:///c/promo/a/list.xml", "../pictures/p.png"),
            "file:///c/promo/pictures/p.png");
  EXPECT_EQ(net::ResolveAddress("http://h/a/list.xml", "https://cdn/x.png"), "https://cdn/x.png");
  EXPECT_EQ(net::ResolveAddress("http://h/a/list.xml", "/x.png"), "http://h/x.png");
}

}  // namespace
}  // namespace bw::test
