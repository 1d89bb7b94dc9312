/*
 * Hands each log line to one process-wide sink, which a capture replaces for its lifetime and then
 * puts back, so captures have to end in the reverse order of their creation.
 */
#include "platform/log/log.h"

#include <cstdio>

namespace bw::log {
namespace {
void StdoutSink(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
Sink& CurrentSink() {
  static Sink sink = StdoutSink;
  return sink;
}
}  // namespace

void Line(std::string_view text) { CurrentSink()(text); }
// An empty function would throw when called, so it selects standard output instead.
void SetSink(Sink sink) { CurrentSink() = sink ? std::move(sink) : Sink(StdoutSink); }
void ResetSink() { CurrentSink() = StdoutSink; }

ScopedCapture::ScopedCapture() : previous_(CurrentSink()) {
  CurrentSink() = [this](std::string_view text) { lines_.emplace_back(text); };
}
ScopedCapture::~ScopedCapture() { CurrentSink() = std::move(previous_); }

bool ScopedCapture::Contains(std::string_view needle) const { return Count(needle) > 0; }
int ScopedCapture::Count(std::string_view needle) const {
  int n = 0;
  for (const auto& l : lines_) n += l.find(needle) != std::string::npos;
  return n;
}

}  // namespace bw::log
