#include "platform/http_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "platform/file_io.h"

namespace kv::sys {
namespace {

std::atomic<long> connectSeconds{60};
std::atomic<long> stallSeconds{60};
std::atomic<std::uint64_t> minProgressBytes{16 * 1024};
std::atomic<std::uint64_t> maxBodyBytes{std::uint64_t{4} << 30};

constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "ftp", "ftps"};
constexpr long kMaxRedirects = 10;
constexpr long kBufferSize = 256 * 1024;

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(char* s) const { curl_free(s); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

bool initCurl() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

using Clock = std::chrono::steady_clock;

// What the callbacks see and leave. No exception may cross the transfer library's frames:
// the pump's is kept here and raised again once the transfer has ended.
struct Transfer {
  ReplacingFile* file = nullptr;
  const DownloadPump* pump = nullptr;
  DownloadLimits limits;
  bool writeFailed = false;
  DownloadCause cause = DownloadCause::None;
  std::exception_ptr pumpError;
  // The current answer's header: its size and the Content-Length it announced.
  std::size_t headerBytes = 0;
  bool inHeader = false;
  std::optional<std::string> contentLength;
  // The stall period under way: when it began and how much had arrived by then.
  Clock::time_point periodStart = Clock::now();
  std::uint64_t periodBytes = 0;
  std::uint64_t received = 0;

  bool refuse(DownloadCause why) {
    cause = why;
    return false;
  }
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool startsCaseBlind(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  return true;
}

// One header line of an answer. Each answer of a redirect chain begins with its status line.
bool onHeaderLine(Transfer& t, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    t.headerBytes = 0;
    t.contentLength.reset();
    t.inHeader = true;
  } else if (line == "\r\n" || line == "\n") {
    t.inHeader = false;
  }
  t.headerBytes += line.size();
  if (t.headerBytes > kMaxHeaderBytes) return t.refuse(DownloadCause::HeaderTooLarge);
  constexpr std::string_view kLength = "content-length:";
  if (startsCaseBlind(line, kLength)) {
    const std::string value(trimmed(line.substr(kLength.size())));
    // A body whose length the answer states twice, differently, cannot be known complete.
    if (t.contentLength && *t.contentLength != value)
      return t.refuse(DownloadCause::ConflictingLength);
    t.contentLength = value;
  }
  return true;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  return onHeaderLine(*t, std::string_view(data, bytes)) ? bytes : 0;
}

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (t->received + bytes > t->limits.maxBytes) {
    t->cause = DownloadCause::TooLarge;
    return 0;
  }
  if (!t->file->write(std::string_view(data, bytes))) {
    t->writeFailed = true;
    return 0;  // fewer bytes than given: the transfer ends with a write error
  }
  t->received += bytes;
  return bytes;
}

// Called between pieces and about once a second while nothing arrives: pumps the caller's
// events and ends a transfer that made too little progress in a stall period.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (*t->pump) {
    try {
      (*t->pump)();
    } catch (...) {
      t->pumpError = std::current_exception();
      return 1;
    }
  }
  const auto now = Clock::now();
  if (now - t->periodStart >= t->limits.stall) {
    if (t->received - t->periodBytes < t->limits.minProgress) {
      t->cause = DownloadCause::NoProgress;
      return 1;
    }
    t->periodStart = now;
    t->periodBytes = t->received;
  }
  return 0;
}

bool knownScheme(CURLU* url) {
  char* raw = nullptr;
  if (curl_url_get(url, CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return false;
  const CurlPtr<char> scheme(raw);
  for (std::string_view s : kSchemes)
    if (s == scheme.get()) return true;
  return false;
}

DownloadOutcome failure(DownloadStatus status, std::string detail, int errorNumber = 0) {
  return {status, errorNumber, std::move(detail)};
}

DownloadOutcome refused(DownloadCause cause, std::string detail, long httpStatus = 0) {
  DownloadOutcome r = failure(DownloadStatus::OpenFailed, std::move(detail));
  r.cause = cause;
  r.httpStatus = httpStatus;
  return r;
}

// Only a 2xx answer that has a body replaces the target; a redirect that led nowhere (no
// Location), an answer without content or any other status leaves it.
bool keepsBody(CURL* h, long& status) {
  status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  const char* scheme = nullptr;
  curl_easy_getinfo(h, CURLINFO_SCHEME, &scheme);
  const std::string_view s = scheme ? scheme : "";
  if (!startsCaseBlind(s, "http")) return true;  // ftp: a transfer without error is complete
  return status >= 200 && status < 300 && status != 204;
}

}  // namespace

DownloadLimits downloadLimits() {
  return {std::chrono::seconds(connectSeconds.load()), std::chrono::seconds(stallSeconds.load()),
          minProgressBytes.load(), maxBodyBytes.load()};
}

void setDownloadLimits(DownloadLimits limits) {
  connectSeconds = static_cast<long>(limits.connect.count());
  stallSeconds = static_cast<long>(limits.stall.count());
  minProgressBytes = limits.minProgress;
  maxBodyBytes = limits.maxBytes;
}

std::string encodeUrl(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string maskedUrl(std::string_view text) {
  std::string out(text);
  // scheme://user:password@host...: the authority ends at the path, the query, the fragment
  // or a blank; its user part at its last '@'.
  for (std::size_t at = out.find("://"); at != std::string::npos; at = out.find("://", at + 3)) {
    const std::size_t start = at + 3;
    const std::size_t end = std::min(out.find_first_of("/?# \t\r\n", start), out.size());
    const std::size_t atSign = out.rfind('@', end - 1);
    if (atSign == std::string::npos || atSign < start) continue;
    const std::size_t colon = out.find(':', start);
    if (colon == std::string::npos || colon > atSign) continue;
    out.replace(colon + 1, atSign - colon - 1, "***");
  }
  return out;
}

DownloadOutcome downloadToFile(std::string_view url, const std::string& target,
                               const DownloadPump& pump) {
  if (!initCurl()) return failure(DownloadStatus::InitFailed, "curl_global_init");
  const CurlPtr<CURL> curl(curl_easy_init());
  const CurlPtr<CURLU> parsed(curl_url());
  if (!curl || !parsed) return failure(DownloadStatus::InitFailed, "curl_easy_init");

  const std::string encoded = encodeUrl(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, encoded.c_str(), 0) != CURLUE_OK ||
      !knownScheme(parsed.get()))
    return failure(DownloadStatus::OpenFailed, "malformed URL or unsupported scheme");

  CurlPtr<curl_slist> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
  if (headers) headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));
  if (!headers) return failure(DownloadStatus::InitFailed, "out of memory");

  // The temporary file is made at the first piece (or at the end for an empty body), so that
  // a URL that cannot be opened creates nothing; it goes unless committed.
  ReplacingFile file(target, ".part");
  Transfer transfer;
  transfer.file = &file;
  transfer.pump = &pump;
  transfer.limits = downloadLimits();
  std::array<char, CURL_ERROR_SIZE> errorText{};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "KV");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds.load());
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText.data());
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::uint64_t>(
                       transfer.limits.maxBytes, std::numeric_limits<curl_off_t>::max())));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  if (transfer.pumpError) std::rethrow_exception(transfer.pumpError);
  if (transfer.writeFailed)
    return failure(DownloadStatus::WriteFailed, "write failed", file.error());
  if (transfer.cause != DownloadCause::None) return refused(transfer.cause, "refused");
  if (code == CURLE_FILESIZE_EXCEEDED) return refused(DownloadCause::TooLarge, "too large");
  // The transfer library refuses a single header line above its own limit as "out of memory":
  // after an answer's status line and before its body, that is what it means.
  if (code == CURLE_OUT_OF_MEMORY && transfer.inHeader && transfer.received == 0)
    return refused(DownloadCause::HeaderTooLarge, "header line above the library's limit");
  if (code != CURLE_OK) {
    long status = 0;
    if (code == CURLE_HTTP_RETURNED_ERROR) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    DownloadOutcome r = failure(
        code == CURLE_OUT_OF_MEMORY ? DownloadStatus::InitFailed : DownloadStatus::OpenFailed,
        errorText[0] ? errorText.data() : curl_easy_strerror(code));
    if (status != 0) {
      r.cause = DownloadCause::HttpStatus;
      r.httpStatus = status;
    }
    return r;
  }
  if (long status = 0; !keepsBody(h, status))
    return refused(DownloadCause::HttpStatus, "no body to keep", status);
  if (!file.commit()) return failure(DownloadStatus::WriteFailed, "commit failed", file.error());
  return {};
}

}  // namespace kv::sys
