// Downloads a URL to a file with libcurl. The body goes to a temporary file beside the
// target, which is renamed over the target only when the transfer is complete; on any failure
// the temporary file is removed and the target keeps what it held.
//
//   kv::sys::DownloadOutcome r = kv::sys::downloadToFile("http://host/a.txt", "/tmp/a.txt");
//   if (r.status != kv::sys::DownloadStatus::Done) ... r.errorNumber for write failures
//
// Requests carry the agent "KV" and no-cache headers; proxies come from http_proxy,
// https_proxy and no_proxy; at most 10 redirects, within http and https; TLS is verified.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace kv::sys {

enum class DownloadStatus {
  Done,
  InitFailed,  // the transfer library could not be set up
  OpenFailed,  // bad URL or scheme, no connection, HTTP status >= 400, cut or stalled transfer
  WriteFailed  // the target's directory or disk refused the data (errorNumber holds errno)
};

struct DownloadOutcome {
  DownloadStatus status = DownloadStatus::Done;
  int errorNumber = 0;  // errno of a failed write
  std::string detail;   // the transfer library's own description, for logs
};

struct DownloadLimits {
  // No connection within this time, or no data for this long, ends the transfer.
  std::chrono::seconds connect{60};
  std::chrono::seconds stall{60};
};

// The limits of every download of the process (tests shorten them).
DownloadLimits downloadLimits();
void setDownloadLimits(DownloadLimits limits);

// Called while the transfer runs, between pieces (the application's event pump).
using DownloadPump = std::function<void()>;

// url: UTF-8; bytes outside printable ASCII are percent-encoded. target: an OS path. Only
// http, https, ftp and ftps are accepted; anything else fails with OpenFailed before any file
// is created.
DownloadOutcome downloadToFile(std::string_view url, const std::string& target,
                               const DownloadPump& pump = {});

// The URL as sent: control characters, blanks and bytes from 0x80 up percent-encoded.
std::string encodeUrl(std::string_view url);

}  // namespace kv::sys
