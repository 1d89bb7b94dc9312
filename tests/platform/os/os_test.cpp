// Opening web addresses, settings, quit, device flags, local date.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/log/log.h"
#include "platform/os/os.h"

namespace bw {
namespace {

// The os settings, opened addresses and flags live outside the fixture, so they are reset before
// and after a test to keep its changes from the next. The log capture is a member and so is in
// place before SetUp and lasts until after TearDown.
class Os : public ::testing::Test {
 protected:
  void SetUp() override { os::ResetForTests(); }
  void TearDown() override { os::ResetForTests(); }
  log::ScopedCapture logs;
};

// Walks a table of addresses: an accepted one must be recorded exactly as given, and a refused one
// must leave nothing recorded and a single log line with the reason.
TEST_F(Os, OnlyWellFormedHttpAndHttpsAddressesAreOpened) {
  struct Case {
    const char* url;
    const char* refusal;  // nullptr: opened
  };
  const Case cases[] = {
      {"https://play.google.com/store/apps/details?id=x", nullptr},
      {"https://play.google.com/store/apps/developer?id=Ninefold+Games", nullptr},
      {"http://example.com", nullptr},
      {"HTTPS://Example.COM:8443/a%20b#top", nullptr},
      {"https://[::1]:8080/x", nullptr},
      {"https://192.168.0.1/", nullptr},
      {"file:///etc/passwd", "only http and https addresses are opened, not \"file\""},
      {"javascript:alert(1)", "only http and https addresses are opened, not \"javascript\""},
      {"ftp://x", "only http and https addresses are opened, not \"ftp\""},
      {"http://", "no host"},
      {"https:/host", "no host (expected https://host)"},
      {"https://a b", "a space in the address"},
      {"https://host/\npath", "a control character in the address"},
      {"https://host/caf\xc3\xa9", "a character outside printable ASCII"},
      {"", "an empty address"},
      {"play.google.com", "no scheme"},
      {"https://user@evil.example", "a user name in the address"},
      {"https://-x.com/", "a malformed host \"-x.com\""},
      {"https://a..b/", "a malformed host \"a..b\""},
      {"https://host:99999/", "a port out of range"},
      {"https://host:/", "an empty port"},
      {"https://host/%zz", "a '%' not followed by two hex digits"},
      {"https://host/a\"b", "the character '\"', not allowed in an address"},
      {"https://host/`id`", "the character '`', not allowed in an address"},
  };
  for (const Case& c : cases) {
    // Both recordings pile up across rows, so they are emptied first; otherwise the count of one
    // line would fail from the second refusal on.
    logs.Clear();
    os::ClearOpenedUrls();
    // After the reset the opener records addresses instead of starting a program, which is what
    // OpenedUrls reads back.
    const bool opened = os::OpenURL(c.url);
    EXPECT_EQ(opened, c.refusal == nullptr) << c.url;
    if (c.refusal) {
      EXPECT_TRUE(os::OpenedUrls().empty()) << c.url;
      ASSERT_EQ(logs.Lines().size(), 1u) << c.url;
      EXPECT_NE(logs.Lines()[0].find(c.refusal), std::string::npos) << logs.Lines()[0];
      EXPECT_EQ(logs.Lines()[0].find('\n'), std::string::npos) << "one line, control characters escaped";
    } else {
      // The comparison is exact, so the upper-case scheme and host of the HTTPS row must come
      // through unchanged.
      EXPECT_EQ(os::OpenedUrls(), std::vector<std::string>{c.url});
    }
  }
}

TEST_F(Os, TheOpenerGetsTheAddressAsItsOnlyArgumentWithoutAShell) {
  // A stand-in xdg-open first on the PATH writes down the arguments it was given.
  const auto dir = std::filesystem::temp_directory_path() / ("bw_os_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto out = dir / "args.txt";
  {
    std::ofstream script(dir / "xdg-open");
    // The script writes the argument count and the first argument to a side file and then renames
    // it. The test polls for args.txt, so that name must appear with its content complete.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir / "tmp").string() << "\"\nmv \""
           << (dir / "tmp").string() << "\" \"" << out.string() << "\"\n";
  }
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The old PATH stays behind the new folder because the script itself needs mv.
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  os::SetUrlOpener(os::UrlOpener::Spawn);
  // Holds $(), ;, & and quotes, which a shell would act on. Reaching the script as one unchanged
  // argument shows that no shell has read it.
  const std::string url = "https://example.com/?q=$(touch%20pwned);x=1&y='2'";
  EXPECT_TRUE(os::OpenURL(url));
  // The process gets its own PATH back here, so the lookup of xdg-open must have happened by the
  // time OpenURL returns.
  setenv("PATH", oldPath.c_str(), 1);
  // The script may still be running when OpenURL returns, so this polls for its file for up to
  // 1000 x 10 ms = 10 s.
  for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  // An argument count of 1, then the address byte for byte.
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_TRUE(os::OpenedUrls().empty());  // spawned, not recorded
  std::filesystem::remove_all(dir);
}

TEST_F(Os, StoreLinksAreBuiltFromTheSettings) {
  EXPECT_EQ(os::StoreUrl("/store/apps/details?id=" + os::ApplicationIdentifier()),
            "https://play.google.com/store/apps/details?id=com.beachworks.game");
  EXPECT_TRUE(os::SetStoreWebHost("store.example.org"));
  EXPECT_TRUE(os::SetApplicationIdentifier("org.example.builder"));
  EXPECT_EQ(os::StoreUrl("/store/apps/details?id=" + os::ApplicationIdentifier()),
            "https://store.example.org/store/apps/details?id=org.example.builder");
  // A refused value returns false, logs one line and leaves the setting as it was. The three
  // refusals make three lines, and the accepted calls before them add none.
  EXPECT_FALSE(os::SetStoreWebHost("https://store.example.org"));  // a host, not an address
  EXPECT_FALSE(os::SetApplicationIdentifier("bad id"));
  EXPECT_FALSE(os::SetPlatform("Windows"));
  EXPECT_EQ(logs.Lines().size(), 3u);
  EXPECT_EQ(os::StoreWebHost(), "store.example.org");
  EXPECT_EQ(os::Platform(), "LinuxPlayer");
  EXPECT_TRUE(os::SetPlatform("IPhonePlayer"));
  EXPECT_EQ(os::Platform(), "IPhonePlayer");
  // The server base may be a file address as well as an https one, unlike the addresses OpenURL
  // takes. After the refused ftp address the last accepted base still stands.
  EXPECT_TRUE(os::SetServerBaseAddress("file:///opt/beachworks/content/promo/"));
  EXPECT_TRUE(os::SetServerBaseAddress("https://promo.example.org/beachworks/"));
  EXPECT_FALSE(os::SetServerBaseAddress("ftp://promo.example.org/"));
  EXPECT_EQ(os::ServerBaseAddress(), "https://promo.example.org/beachworks/");
}

TEST_F(Os, QuitFlagsAndSleepTimeout) {
  EXPECT_FALSE(os::QuitRequested());
  os::Quit();
  EXPECT_TRUE(os::QuitRequested());
  // Only changes are logged: on, on, off gives two lines, not three.
  os::SetActivityIndicator(true);
  os::SetActivityIndicator(true);
  os::SetActivityIndicator(false);
  EXPECT_EQ(logs.Lines(), (std::vector<std::string>{"activity indicator on", "activity indicator off"}));
  EXPECT_EQ(os::SleepTimeout(), os::kSleepSystemSetting);
  os::SetSleepTimeout(os::kSleepNever);
  EXPECT_EQ(os::SleepTimeout(), -1);
  // A negative value other than -1 is not kept: the timeout still reads -1 after -7.
  os::SetSleepTimeout(-7);
  EXPECT_EQ(os::SleepTimeout(), -1);
  os::SetDevelopmentBuild(true);
  EXPECT_TRUE(os::IsDevelopmentBuild());
}

TEST_F(Os, LocalDateCanBeFixed) {
  // Without an override the date comes from the real clock, so just loose bounds can be checked.
  // An override must come back equal to what was set, and nullopt means none.
  const os::LocalDate real = os::Now();
  EXPECT_GE(real.year, 2024);
  EXPECT_GE(real.month, 1);
  EXPECT_LE(real.month, 12);
  const os::LocalDate fixed{2025, 12, 24, 18, 30, 5, 3};
  os::SetLocalDateOverride(fixed);
  EXPECT_EQ(os::Now(), fixed);
  os::SetLocalDateOverride(std::nullopt);
  EXPECT_GE(os::Now().year, 2024);
}

}  // namespace
}  // namespace bw
