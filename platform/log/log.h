#pragma once
// The development log: one plain line per call, exactly the text given.
// Goes to standard output in the game; tests capture it with ScopedCapture.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::log {

/// Writes one line to the development log (no prefix, no level).
void Line(std::string_view text);

/// Where lines go. The default sink writes to standard output and flushes.
using Sink = std::function<void(std::string_view)>;
void SetSink(Sink sink);
void ResetSink();

/// Collects every line written while it lives (and still forwards nothing).
/// Nested captures stack: the innermost receives the lines.
class ScopedCapture {
 public:
  ScopedCapture();
  ~ScopedCapture();
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view needle) const;  ///< some line contains the text
  int Count(std::string_view needle) const;      ///< number of lines containing the text
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  Sink previous_;
};

}  // namespace bw::log
