#include "platform/http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <memory>

namespace kv::sys {
namespace {

std::atomic<long> connectSeconds{60};
std::atomic<long> stallSeconds{60};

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

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The body's temporary file: created at the first piece (or at the end for an empty body),
// so that a URL that cannot be opened creates nothing; removed unless committed.
class PartFile {
 public:
  explicit PartFile(const std::string& target) : target_(target) {}
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  bool write(const char* data, std::size_t size) {
    if (fd_ < 0 && !open()) return false;
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Closes the file and renames it over the target; false (errno in error()) on failure.
  bool commit() {
    if (fd_ < 0 && !open()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error_ = errno;
      return false;
    }
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::chmod(name_.c_str(), mode);
    if (::rename(name_.c_str(), target_.c_str()) != 0) {
      error_ = errno;
      return false;
    }
    name_.clear();
    return true;
  }

  int error() const { return error_; }

 private:
  bool open() {
    const auto slash = target_.rfind('/');
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string name = directoryOf(target_) + "/." + base + ".part-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return false;
    }
    fd_ = fd;
    name_ = std::move(name);
    return true;
  }

  std::string target_;
  std::string name_;
  int fd_ = -1;
  int error_ = 0;
};

struct Transfer {
  PartFile* file = nullptr;
  const DownloadPump* pump = nullptr;
  bool writeFailed = false;
  // The stall limit: time since the last byte arrived (or since the start).
  std::chrono::steady_clock::duration stall{};
  std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
  curl_off_t received = 0;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (!t->file->write(data, bytes)) {
    t->writeFailed = true;
    return 0;  // fewer bytes than given: the transfer ends with a write error
  }
  return bytes;
}

// Called between pieces and about once a second while nothing arrives: pumps the caller's
// events and ends a transfer that has been silent for the stall limit.
int onProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (*t->pump) (*t->pump)();
  const auto clock = std::chrono::steady_clock::now();
  if (now != t->received) {
    t->received = now;
    t->lastData = clock;
  } else if (clock - t->lastData >= t->stall) {
    return 1;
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

}  // namespace

DownloadLimits downloadLimits() {
  return {std::chrono::seconds(connectSeconds.load()), std::chrono::seconds(stallSeconds.load())};
}

void setDownloadLimits(DownloadLimits limits) {
  connectSeconds = static_cast<long>(limits.connect.count());
  stallSeconds = static_cast<long>(limits.stall.count());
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

  PartFile file(target);
  Transfer transfer{&file, &pump};
  transfer.stall = std::chrono::seconds(stallSeconds.load());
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
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  if (transfer.writeFailed)
    return failure(DownloadStatus::WriteFailed, "write failed", file.error());
  if (code != CURLE_OK) {
    const auto status =
        code == CURLE_OUT_OF_MEMORY ? DownloadStatus::InitFailed : DownloadStatus::OpenFailed;
    return failure(status, curl_easy_strerror(code));
  }
  if (!file.commit()) return failure(DownloadStatus::WriteFailed, "commit failed", file.error());
  return {};
}

}  // namespace kv::sys
