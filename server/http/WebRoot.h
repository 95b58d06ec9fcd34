#pragma once
// The built browser page and its files, served from one folder (the
// `web_root` setting) so one server answers the game and its API on one
// origin. GET and HEAD only; the HTTP front asks here for every such request
// that is not an API route.
//
// Paths are resolved beneath the folder by the kernel (openat2 with
// RESOLVE_BENEATH): "..", absolute links and links leading out are refused,
// and so are hidden names (a segment starting with '.'). Compressible files
// go out as the .br or .gz lying beside them when the client accepts it, or
// else gzip-compressed once and kept in memory. File names carry no version,
// so every answer says "no-cache" with an ETag: the browser revalidates and
// an unchanged file costs a 304.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ornaly::http {

struct FileAnswer {
  int status = 200;
  std::string contentType;
  std::string body;          // what a GET sends; HEAD sends the same headers only
  std::uint64_t length = 0;  // Content-Length of the representation (also for HEAD)
  std::vector<std::pair<std::string_view, std::string>> headers;  // ETag, Cache-Control, Vary, Content-Encoding
};

// The media type of a file name, by its extension.
std::string_view contentTypeOf(std::string_view name);

class WebRoot {
 public:
  // nullptr with the reason when the folder cannot be served.
  static std::unique_ptr<WebRoot> open(const std::string& folder, std::string& error);
  ~WebRoot();
  WebRoot(const WebRoot&) = delete;
  WebRoot& operator=(const WebRoot&) = delete;

  // target is the request target as sent (percent-encoded, maybe a query).
  FileAnswer serve(std::string_view target, std::string_view acceptEncoding, std::string_view ifNoneMatch);

  const std::string& folder() const { return folder_; }

 private:
  WebRoot(int root, std::string folder) : root_(root), folder_(std::move(folder)) {}

  struct Compressed {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::shared_ptr<const std::string> gzip;
  };
  std::shared_ptr<const std::string> gzipOf(const std::string& path, const std::string& plain, std::uint64_t size,
                                            std::int64_t modified);

  int root_;
  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, Compressed> compressed_;
  std::size_t compressedBytes_ = 0;
};

}  // namespace ornaly::http
