// The `beachworks` executable: parses the command line and runs one command.
// Commands, options, defaults and exit codes: docs/command-line.md.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <new>
#include <optional>

#include "app/commands.h"
#include "app/version.h"
#include "platform/input/headless.h"

namespace {

using bw::app::PlayOptions;
using bw::app::Settings;

// The settings are accepted by every command, before or after its name.
// An empty value would silently fall back to the default folder: a typo such as
// --data-dir "$DIR" with DIR unset must not play on the player's own progress or settings.
CLI::Validator NonEmptyFolder() {
  // CLI11 takes an empty string from a validator as acceptance and any other text as the error
  // message, so the "" branch is the success case here and in the validators below.
  return CLI::Validator(
      [](const std::string& v) {
        return v.empty() ? std::string("an empty folder name; leave the option out for the default") : "";
      },
      "DIR");
}

// `main` calls this for the app and again for each subcommand, binding the same `s` and `window`
// every time. That is how `--content X play` and `play --content X` fill the same field. CLI11
// writes through these references during the parse, so both objects must outlive it.
void AddSettings(CLI::App& app, Settings& s, std::string& window) {
  app.add_option("--content", s.contentDir,
                 "content folder (default: $BEACHWORKS_CONTENT, else ../share/beachworks beside the "
                 "executable, else the content/ folder found walking up from it)");
  app.add_option("--data-dir", s.dataDir,
                 "player data folder (default: $BEACHWORKS_DATA_DIR, else $XDG_DATA_HOME/beachworks, else "
                 "~/.local/share/beachworks)")
      ->check(NonEmptyFolder());
  app.add_option("--server", s.server, "the maker's server base address (default: file://<content>/promo)");
  // `capture_default_str` copies the field's present value into the help text, so `s` must already
  // hold its defaults when it is registered.
  app.add_option("--store-host", s.storeHost, "the store's web host")->capture_default_str();
  app.add_option("--app-id", s.appId, "application identifier")->capture_default_str();
  app.add_option("--platform", s.platform, "platform the scripts see: Android, IPhonePlayer or LinuxPlayer")
      ->capture_default_str();
  app.add_option("--ads", s.ads,
                 "offline ad provider: fill, nofill, fail or slow, for every ad unit or as UNIT=MODE,... "
                 "(default: fill); MODE:TEMPLATE also picks the custom template served");
  app.add_flag("--dev", s.dev, "development build");
  // Kept as text because one option yields two numbers; `main` splits it after the parse.
  app.add_option(
      "--window", window,
      "window size WxH for this run (default: the stored setting, else 1280x720; headless: screen and "
      "screenshot size)");
  app.add_option("--config-dir", s.configDir,
                 "settings folder (default: $BEACHWORKS_CONFIG_DIR, else $XDG_CONFIG_HOME/beachworks, else "
                 "~/.config/beachworks)")
      ->check(NonEmptyFolder());
  // `expected(1)` gives each `--set` exactly one value, so the words after it stay out of it;
  // `TakeAll` keeps the values of repeated uses, so `--set a=1 --set b=2` delivers both.
  app.add_option("--set", s.overrides,
                 "KEY=VALUE: a setting for this run only, never saved (docs/settings.md)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// A number on the command line, the whole text, or nothing (std::stod refuses what does not fit
// a double).
std::optional<double> Number(const std::string& text) {
  try {
    // `std::stod` stops at the first character it cannot use and reports how many it consumed. For
    // "12s" it returns 12 with `used` 2 against a size of 3, so the text is refused. Text with no
    // number at all throws, and ends as nothing too.
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Game seconds on the command line: finite and within one day, the bound of input files too.
CLI::Validator GameSeconds(bool zeroAllowed) {
  // The flag is captured by value: the lambda runs during the parse, long after this function has
  // returned.
  return CLI::Validator(
      [zeroAllowed](const std::string& text) {
        const auto v = Number(text);
        if (!v) return std::string("expected a number of seconds, found \"" + text + "\"");
        // `std::stod` also reads "nan" and "inf". A NaN fails either comparison here, and infinity
        // fails the upper bound below.
        const bool low = zeroAllowed ? *v >= 0 : *v > 0;
        if (low && *v <= bw::input::kMaxGameSeconds) return std::string();
        // The message spells the bound out as 86400, so it has to change together with
        // `kMaxGameSeconds`.
        return std::string(zeroAllowed ? "expected 0" : "expected more than 0") +
               " to 86400 seconds (one day), found " + text;
      },
      "SECONDS");
}

// A window's game speed: game time per wall-clock second.
CLI::Validator GameSpeed() {
  return CLI::Validator(
      [](const std::string& text) {
        const auto v = Number(text);
        // Text that is no number and a number out of range share one message; NaN and infinity
        // fail these comparisons as well.
        if (v && *v > 0 && *v <= 64) return std::string();
        return "expected more than 0 to 64 (times the wall clock), found " + text;
      },
      "N");
}

// Out of memory anywhere (scripts, content, the physics library): one line and a distinct exit
// code. Nothing is saved on the way out; the preferences file is replaced only atomically, so
// it stays as it was.
[[noreturn]] void OutOfMemory() {
  // This runs when `operator new` has failed, so nothing here may allocate: the text is a static
  // array and goes out by write(2), less its terminating NUL. It must not return either, since
  // `operator new` would then try the same allocation again. `_exit` skips static destructors and
  // the flushing of stdio buffers.
  static const char kLine[] = "beachworks: out of memory\n";
  ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
  ::_exit(bw::app::kExitOutOfMemory);
}

}  // namespace

int main(int argc, char** argv) {
  // Installed first, so that building the option tables is covered too.
  std::set_new_handler(OutOfMemory);
  Settings settings;
  PlayOptions play;
  std::string window;
  std::string expect;
  // Plain holders for CLI11 to write to. They move into the optionals of `play` after the parse,
  // and only for options really given.
  double seconds = 0, at = 0;
  int level = 0;
  uint32_t seed = 0;

  CLI::App app{"Beachworks: build a house on the beach. With no command: the whole game in a window."};
  // No command is allowed and means the whole game; two commands are a parse error.
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", bw::app::VersionLine(),
                       "print the version and the source revision, then exit");
  AddSettings(app, settings, window);

  CLI::App* playCmd = app.add_subcommand("play", "play one level (a window, or --headless)");
  AddSettings(*playCmd, settings, window);
  // Only the range is checked here; whether the content has such a level is not known yet.
  auto* levelOpt =
      playCmd->add_option("--level", level, "level to play, 1-based")->check(CLI::Range(1, 1000));
  playCmd->add_flag("--headless", play.headless,
                    "no window: 60 frames per second of game time, as fast as possible");
  auto* secondsOpt =
      playCmd->add_option("--seconds", seconds, "headless: game time to wait for the outcome (600)")
          ->check(GameSeconds(false));
  playCmd->add_flag("--full-game", play.fullGame,
                    "the whole game from the first scene (the consent screen); headless: until the input "
                    "file has played out");
  playCmd->add_option("--input", play.input, "input file of timed player input (docs/input-files.md)");
  auto* expectOpt = playCmd->add_option("--expect", expect, "headless: exit 3 unless the outcome is this")
                        ->check(CLI::IsMember({"complete", "over", "running"}));
  auto* seedOpt = playCmd->add_option("--seed", seed, "random seed (default 12345)");
  auto* shotOpt = playCmd->add_option("--screenshot", play.screenshot, "write a PNG of the frame at --at");
  auto* atOpt =
      playCmd->add_option("--at", at, "game time of the screenshot, seconds")->check(GameSeconds(true));
  // 0 means no benchmark in `PlayOptions`, and `PositiveNumber` refuses it, so that state comes
  // only from leaving the option out.
  playCmd
      ->add_option("--benchmark-frames", play.benchmarkFrames,
                   "draw and time N frames, print the mean and 99th percentile frame time, then end")
      ->check(CLI::PositiveNumber);
  playCmd
      ->add_option("--benchmark-from", play.benchmarkFrom,
                   "game time in seconds at which the benchmark starts (default 0)")
      ->check(GameSeconds(true));
  playCmd->add_option("--record", play.record,
                      "record the play into FILE, an input file that replays it exactly (docs/replays.md)");
  playCmd->add_flag("--record-plays", play.recordPlays,
                    "record the play into the data folder's recordings/ (the newest 20 are kept)");
  playCmd->add_flag("--ignore-version", play.ignoreVersion,
                    "play a recording made with another game version or other content");
  auto* speedOpt =
      playCmd
          ->add_option("--speed", play.speed,
                       "window: game time runs N times as fast as the wall clock, pictures still "
                       "drawn (1; scripts watching a window play)")
          ->check(GameSpeed());
  // Each needs the other, so a screenshot path never arrives without its time, nor a time without
  // a path.
  shotOpt->needs(atOpt);
  atOpt->needs(shotOpt);
  // The names are looked up among the options `play` already has, so these two calls must stay
  // below the registration of both flags.
  speedOpt->excludes("--headless");
  speedOpt->excludes("--benchmark-frames");

  bw::app::ReplayOptions replay;
  CLI::App* replayCmd = app.add_subcommand(
      "replay", "a recorded play in a window: pause, step, speeds, seek, take over (docs/replays.md)");
  AddSettings(*replayCmd, settings, window);
  replayCmd->add_option("FILE", replay.file, "the recording (an input file)")->required();
  replayCmd->add_option("--record", replay.record,
                        "where taking over records the play (default: the data folder's recordings/)");
  replayCmd->add_flag("--ignore-version", replay.ignoreVersion,
                      "play a recording made with another game version or other content without asking");

  CLI::App* checkCmd = app.add_subcommand("check", "validate all content; exit 1 on a problem");
  AddSettings(*checkCmd, settings, window);

  try {
    app.parse(argc, argv);
    // An empty `--window ""` counts as not given. Throwing CLI11's own error type sends a bad size
    // through the `ParseError` handler below, with the same wording and exit code as other bad
    // arguments.
    if (!window.empty() && !bw::app::ParseWindowSize(window, settings.windowWidth, settings.windowHeight))
      throw CLI::ValidationError("--window", "expected WxH such as 1280x720, found \"" + window + "\"");
    settings.windowGiven = !window.empty();
  } catch (const CLI::CallForHelp& e) {
    // CLI11 reports help and version requests as exceptions derived from `ParseError`, so these
    // handlers must stand before that one, or `--help` would end as bad input. `app.exit` prints
    // the text and returns the success code.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Bypasses `app.exit` so that the process returns the documented code 2 instead of CLI11's own
    // error numbers.
    bw::app::PrintError(std::string(e.what()) + " (see beachworks --help)");
    return bw::app::kExitBadInput;
  }

  // An option tests true when it appeared on the command line. Copying only then keeps "not given"
  // apart from a value equal to the default: an explicit `--seed 12345` is set and outranks the
  // input file's seed, while an absent one leaves the choice to that file.
  if (*levelOpt) play.level = level;
  if (*secondsOpt) play.seconds = seconds;
  if (*expectOpt) play.expect = expect;
  if (*seedOpt) play.seed = seed;
  if (*atOpt) play.screenshotAt = at;

  // A subcommand tests true when it was parsed. At most one can be, so the order of these tests
  // does not matter.
  if (*checkCmd) return bw::app::RunCheck(settings);
  if (*replayCmd) return bw::app::RunReplay(settings, replay);
  if (*playCmd) {
    if (play.headless) return bw::app::RunHeadless(settings, play);
    return bw::app::RunWindowMode(settings, play, true);
  }
  // Without a command `play` still holds its defaults, because its options belong to the `play`
  // subcommand; `false` starts at the first scene.
  return bw::app::RunWindowMode(settings, play, false);
}
