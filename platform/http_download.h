// Downloads a URL to a file with libcurl. The body goes to a temporary file beside the
// target (beside the file a symbolic link leads to), which is renamed over it only when the
// transfer is complete and the answer a 2xx other than 204; on any failure, limit or
// exception the temporary file is removed and the target keeps what it held.
//
//   kv::sys::DownloadOutcome r = kv::sys::downloadToFile("http://host/a.txt", "/tmp/a.txt");
//   if (r.status != kv::sys::DownloadStatus::Done) ... r.errorNumber for write failures
//
// Requests carry the agent "KV" and no-cache headers; proxies come from http_proxy,
// https_proxy and no_proxy; at most 10 redirects, within http and https; TLS is verified.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv::sys {

enum class DownloadStatus {
  Done,
  InitFailed,  // the transfer library could not be set up
  OpenFailed,  // bad URL or scheme, no connection, an answer without a body to keep, a cut,
               // stalled or oversized transfer (cause says which, where it is known)
  WriteFailed  // the target's directory or disk refused the data (errorNumber holds errno)
};

// Why a transfer that ran was refused, where the transfer library's code alone is unclear.
enum class DownloadCause {
  None,
  HttpStatus,         // the final answer is no 2xx with a body (httpStatus holds it)
  HeaderTooLarge,     // the answer's header exceeds kMaxHeaderBytes
  ConflictingLength,  // Content-Length headers that disagree
  NoProgress,         // fewer than minProgress bytes within a stall period
  TooLarge            // the body exceeds maxBytes
};

struct DownloadOutcome {
  DownloadStatus status = DownloadStatus::Done;
  int errorNumber = 0;  // errno of a failed write
  std::string detail;   // the transfer library's own description, for logs
  DownloadCause cause = DownloadCause::None;
  long httpStatus = 0;
};

// The most header bytes an answer (each answer of a redirect chain) may carry.
inline constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

struct DownloadLimits {
  // No connection within this time ends the transfer; so does a stall period (counted from
  // the start, then period by period) in which fewer than minProgress bytes arrived: a
  // silent server and one that trickles a byte now and then both end there.
  std::chrono::seconds connect{60};
  std::chrono::seconds stall{60};
  std::uint64_t minProgress = 16 * 1024;
  // The largest body kept (an endless stream would fill the disk).
  std::uint64_t maxBytes = std::uint64_t{4} << 30;
};

// The limits of every download of the process (tests shorten them).
DownloadLimits downloadLimits();
void setDownloadLimits(DownloadLimits limits);

// Called while the transfer runs, between pieces (the application's event pump). An exception
// it raises (a stop of the run) ends the transfer, removes the partial file and passes on.
using DownloadPump = std::function<void()>;

// url: UTF-8; bytes outside printable ASCII are percent-encoded. target: an OS path. Only
// http, https, ftp and ftps are accepted; anything else fails with OpenFailed before any file
// is created.
DownloadOutcome downloadToFile(std::string_view url, const std::string& target,
                               const DownloadPump& pump = {});

// The URL as sent: control characters, blanks and bytes from 0x80 up percent-encoded.
std::string encodeUrl(std::string_view url);

// A text as a message or a log may show it: the password of every URL in it masked
// ("http://user:***@host/..."), the rest unchanged. Works on any ASCII-compatible bytes.
std::string maskedUrl(std::string_view text);

}  // namespace kv::sys
