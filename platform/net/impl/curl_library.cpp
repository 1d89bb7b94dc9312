/*
 * Opens libcurl at run time and fills a table of function pointers that callers use in place of
 * linked symbols. The first LoadCurl call does the whole job: open the library, look up each name,
 * then run curl's global initialisation. Its outcome, table or error text, is kept in a static, so
 * later calls only read it.
 */
#include "platform/net/impl/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace bw::net::detail {
namespace {

// The name libcurl's runtime package installs (the ABI of libcurl 7 and 8).
constexpr const char* kLibrary = "libcurl.so.4";

struct Loaded {
  Curl curl{};
  bool ok = false;
  std::string error;
};

// F is deduced from the table's field, so the address gets the exact type curl's header declares.
// An error already recorded is left alone.
template <class F>
bool Find(void* library, const char* name, F& into, std::string& error) {
  into = reinterpret_cast<F>(dlsym(library, name));
  if (!into && error.empty()) error = std::string("cannot load ") + kLibrary + ": it has no " + name;
  return into != nullptr;
}

Loaded LoadOnce() {
  Loaded out;
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a transfer;
  // RTLD_LOCAL keeps curl's symbols out of later lookups by other libraries.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    out.error = std::string("cannot load ") + kLibrary + (why ? std::string(": ") + why : std::string());
    return out;
  }
  Curl& c = out.curl;
  std::string& e = out.error;
  // Every lookup runs, so the first missing name is the one reported.
  bool ok = Find(library, "curl_global_init", c.global_init, e);
  ok &= Find(library, "curl_free", c.free, e);
  ok &= Find(library, "curl_url", c.url, e);
  ok &= Find(library, "curl_url_cleanup", c.url_cleanup, e);
  ok &= Find(library, "curl_url_get", c.url_get, e);
  ok &= Find(library, "curl_url_set", c.url_set, e);
  ok &= Find(library, "curl_easy_init", c.easy_init, e);
  ok &= Find(library, "curl_easy_setopt", c.easy_setopt, e);
  ok &= Find(library, "curl_easy_getinfo", c.easy_getinfo, e);
  ok &= Find(library, "curl_easy_strerror", c.easy_strerror, e);
  ok &= Find(library, "curl_easy_cleanup", c.easy_cleanup, e);
  ok &= Find(library, "curl_multi_init", c.multi_init, e);
  ok &= Find(library, "curl_multi_add_handle", c.multi_add_handle, e);
  ok &= Find(library, "curl_multi_remove_handle", c.multi_remove_handle, e);
  ok &= Find(library, "curl_multi_perform", c.multi_perform, e);
  ok &= Find(library, "curl_multi_info_read", c.multi_info_read, e);
  ok &= Find(library, "curl_multi_cleanup", c.multi_cleanup, e);
  // Runs only with a complete table, and before any caller can obtain a handle.
  if (ok && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    e = std::string("cannot start ") + kLibrary;
    ok = false;
  }
  out.ok = ok;
  // The library stays loaded to the end of the process, as a linked one would.
  return out;
}

}  // namespace

const Curl* LoadCurl(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  // Concurrent first callers wait here until the load ends. A failure is remembered too: later
  // calls return the same error without trying again.
  std::call_once(once, [] { loaded = LoadOnce(); });
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.curl;
}

}  // namespace bw::net::detail
