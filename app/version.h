#pragma once
// The game's version and the source revision this executable was built from.
#include <string>

namespace bw::app {

/// The release version, "MAJOR.MINOR.PATCH".
const char* GameVersion();
/// The git revision of the sources (12 hex digits, "-modified" when the tree had uncommitted
/// changes), or "unknown" for a build outside a git checkout.
const char* GameRevision();

/// "beachworks 0.9.0 (revision 0123456789ab)": the first line of every log, --version, and
/// what replays and error reports record.
inline std::string VersionLine() {
  return std::string("beachworks ") + GameVersion() + " (revision " + GameRevision() + ")";
}

}  // namespace bw::app
