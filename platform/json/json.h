#pragma once
// Reading JSON documents of any file the game reads (input files, preferences, materials),
// with one set of rules: a syntax error, a number beyond the double range, nesting deeper than
// kMaxDepth and a key written twice in one object are each refused with the place and the
// reason. Parsing never throws, and the nesting limit holds before any code walks the result
// recursively (printing, comparing, copying).
//
//   bw::json::Problem problem;
//   std::optional<nlohmann::json> doc = bw::json::Parse(text, problem);
//   if (!doc) Report(file + ": " + problem.Where(text) + ": " + problem.reason);
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bw::json {

/// Containers nested deeper than this are refused. No file of the game needs more than a
/// dozen; the limit keeps every recursive walk of a document far from the stack's end.
inline constexpr size_t kMaxDepth = 64;

struct Problem {
  std::string pointer;  ///< JSON pointer of the offending key or value; empty for syntax errors
  size_t byte = 0;      ///< 1-based offset of a syntax error in the text (0 when `pointer` is set)
  std::string reason;   ///< "syntax error while parsing value - invalid literal", "this key is written twice"
  /// The pointer when there is one, else "line:column" of `byte` in `text`.
  std::string Where(std::string_view text) const;
};

/// "line:column" (1-based) of a 1-based byte offset into `text`, as the parser counts.
std::string LineColumn(std::string_view text, size_t byte);

/// The document in `text`, or nothing with `problem` set. `comments`: allow // and /* */.
std::optional<nlohmann::json> Parse(std::string_view text, Problem& problem, bool comments = false);

/// The reason alone of one of the parser's errors, without its code and position: "syntax error
/// while parsing value - invalid literal", "number overflow parsing '1e309'".
std::string ParserReason(const nlohmann::json::exception& e);

/// A JSON pointer segment: "~" and "/" escaped.
std::string PointerSegment(std::string_view key);

}  // namespace bw::json
