#pragma once
// libcurl, loaded on the first download or address check rather than when the program starts:
// the library and the two dozen it needs (TLS, Kerberos, LDAP, SSH ...) took about a third of
// a headless run's start, and most runs never download anything.
#include <curl/curl.h>

#include <string>

namespace bw::net::detail {

/// The functions of libcurl the downloads use, by the library's own names.
struct Curl {
  decltype(&curl_global_init) global_init;
  decltype(&curl_free) free;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_set) url_set;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_cleanup) multi_cleanup;
};

/// The library, loaded and initialised once; null when it cannot be loaded, with the reason
/// ("cannot load libcurl.so.4: ...") in `error`. Thread-safe.
const Curl* LoadCurl(std::string& error);

}  // namespace bw::net::detail
