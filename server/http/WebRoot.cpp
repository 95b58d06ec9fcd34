/*
 * Turns a request target into a status, headers and body taken from one folder. WebRoot::open
 * holds the folder as a descriptor and checks that openat2 works; serve then decodes the target,
 * opens the file beneath that descriptor and chooses between a precompressed neighbour, a gzip
 * made in memory and the plain bytes. The ETag is settled from size, time and coding before any
 * content is read. Calls share the cache of compressed copies, which mutex_ guards.
 */
#include "server/http/WebRoot.h"

#include "server/log/ServerLog.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <optional>

namespace ornaly::http {
namespace {

// Files are read whole into memory, so serve checks this bound first; it also keeps sizes within
// the 32-bit counts gzip hands to zlib.
constexpr std::uint64_t kLargestFile = 64ull << 20;
constexpr std::uint64_t kSmallestCompressed = 1024;  // below this gzip saves too little
constexpr std::size_t kCompressedCacheBytes = 64u << 20;

struct Type {
  std::string_view extension;
  std::string_view mediaType;
  bool compressible;
};

// Extensions must be lower case here, because typeOf folds only the file name's side. The
// compressible flag also decides whether serve looks for .br and .gz neighbours and sends Vary.
constexpr std::array<Type, 27> kTypes = {{
    {"html", "text/html; charset=utf-8", true},
    {"htm", "text/html; charset=utf-8", true},
    {"js", "text/javascript; charset=utf-8", true},
    {"mjs", "text/javascript; charset=utf-8", true},
    {"wasm", "application/wasm", true},
    {"css", "text/css; charset=utf-8", true},
    {"json", "application/json", true},
    {"map", "application/json", true},
    {"webmanifest", "application/manifest+json", true},
    {"txt", "text/plain; charset=utf-8", true},
    {"xml", "application/xml", true},
    {"svg", "image/svg+xml", true},
    {"data", "application/octet-stream", true},  // Emscripten's file package
    {"ico", "image/x-icon", true},
    {"ttf", "font/ttf", true},
    {"otf", "font/otf", true},
    {"wav", "audio/wav", true},
    {"png", "image/png", false},
    {"jpg", "image/jpeg", false},
    {"jpeg", "image/jpeg", false},
    {"gif", "image/gif", false},
    {"webp", "image/webp", false},
    {"woff", "font/woff", false},
    {"woff2", "font/woff2", false},
    {"mp3", "audio/mpeg", false},
    {"ogg", "audio/ogg", false},
    {"gz", "application/gzip", false},
}};
constexpr Type kUnknown = {"", "application/octet-stream", false};

const Type& typeOf(std::string_view name) {
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension, while
  // "a.tar.gz" has "gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return kUnknown;
  std::string_view extension = name.substr(dot + 1);
  for (const auto& type : kTypes) {
    if (type.extension.size() != extension.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < extension.size() && same; ++i) {
      char c = extension[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == type.extension[i];
    }
    if (same) return type;
  }
  return kUnknown;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file a target names, relative to the folder; nullopt for a target that
// cannot name a file there (bad escapes, "..", hidden names, empty segments).
std::optional<std::string> relativePath(std::string_view target) {
  // Cut before decoding, so an escaped "%3F" stays part of the file name instead of starting a
  // query.
  target = target.substr(0, target.find_first_of("?#"));
  if (!target.starts_with('/') || target.size() > 1024) return std::nullopt;
  std::string path;
  for (std::size_t i = 1; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      int high = i + 2 < target.size() ? hexValue(target[i + 1]) : -1;
      int low = high >= 0 ? hexValue(target[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      // "%2e" gives 2 * 16 + 14 = 46, a dot. Decoding is done once and before the segment check,
      // so escaped dots and slashes are judged as what they become.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // c_str() in openBeneath would end at a NUL, so the name opened would differ from the name
    // checked.
    if (c == '\0') return std::nullopt;
    path += c;
  }
  // "/" becomes "index.html" and "/docs/" becomes "docs/index.html"; "/docs" stays as it is, and
  // openRegular turns it away if it is a folder.
  if (path.empty() || path.back() == '/') path += "index.html";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment.front() == '.') return std::nullopt;
    start = end + 1;
  }
  return path;
}

// Opens path beneath the folder; -1 when it is not there or leads out.
int openBeneath(int root, const std::string& path) {
  // Zeroed because openat2 fails when mode is set without a flag that creates a file.
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how));
}

// Owns its descriptor. Copying is deleted because two copies would close the same one; serve hands
// ownership over by swapping fd.
struct File {
  int fd = -1;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a regular file beneath the folder and reads its size and time.
bool openRegular(int root, const std::string& path, File& file) {
  // Stored before the checks, so File's destructor closes it on each failure. fstat asks the open
  // descriptor rather than the path, so type, size and time belong to the file that will be read
  // even if the path is replaced meanwhile.
  file.fd = openBeneath(root, path);
  if (file.fd < 0) return false;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  file.size = static_cast<std::uint64_t>(info.st_size);
  file.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return true;
}

bool readAll(const File& file, std::string& out) {
  out.resize(file.size);
  std::uint64_t done = 0;
  while (done < file.size) {
    ssize_t got = ::pread(file.fd, out.data() + done, file.size - done, static_cast<off_t>(done));
    // pread may return fewer bytes than asked, hence the loop. Zero means the file shrank after
    // fstat; failing avoids sending the zero bytes resize left at the end.
    if (got <= 0) return false;
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

std::optional<std::string> gzip(const std::string& plain) {
  z_stream stream{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper instead of its own.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound needs the initialised stream, and its result is large enough for one Z_FINISH
  // call to do all the work; any result but Z_STREAM_END counts as failure.
  std::string out(deflateBound(&stream, plain.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

// Whether an Accept-Encoding value accepts coding (listed, or "*", without q=0).
bool accepts(std::string_view header, std::string_view coding) {
  while (!header.empty()) {
    std::size_t comma = std::min(header.find(','), header.size());
    std::string_view item = header.substr(0, comma);
    // For the last item comma equals the size, and removing one more than that would be undefined;
    // the min empties the header and ends the loop.
    header.remove_prefix(std::min(comma + 1, header.size()));
    std::size_t semicolon = std::min(item.find(';'), item.size());
    std::string_view name = item.substr(0, semicolon);
    std::string_view params = item.substr(semicolon);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != coding && name != "*") continue;
    // "q=0" (or 0.0, 0.000) refuses the coding; any other weight accepts it.
    auto q = params.find("q=");
    bool refused = false;
    if (q != std::string_view::npos) {
      std::string_view weight = params.substr(q + 2);
      weight = weight.substr(0, std::min(weight.find_first_of(" ;,"), weight.size()));
      // "0.5" holds a character other than '0' and '.', so it accepts; "0.000" does not, so it
      // refuses. An empty weight accepts.
      refused = !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos;
    }
    if (!refused) return true;
  }
  return false;
}

// Size 4096 and time 255 give "1000-ff" with the quotes included, and "1000-ff-gzip" for the gzip
// coding, so plain and compressed bytes of one file do not share a tag.
std::string etagOf(std::uint64_t size, std::int64_t modified, std::string_view coding) {
  char text[64];
  std::snprintf(text, sizeof text, "\"%llx-%llx%s%.*s\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(modified), coding.empty() ? "" : "-", static_cast<int>(coding.size()),
                coding.data());
  return text;
}

// If-None-Match lists ETags (weak ones compare by their opaque part) or "*".
bool matches(std::string_view ifNoneMatch, std::string_view etag) {
  while (!ifNoneMatch.empty()) {
    std::size_t comma = std::min(ifNoneMatch.find(','), ifNoneMatch.size());
    std::string_view item = ifNoneMatch.substr(0, comma);
    ifNoneMatch.remove_prefix(std::min(comma + 1, ifNoneMatch.size()));
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
  }
  return false;
}

FileAnswer notFound() { return {404, "application/json", R"({"status":"failed","error":"not found"})", 0, {}}; }

}  // namespace

std::string_view contentTypeOf(std::string_view name) { return typeOf(name).mediaType; }

std::unique_ptr<WebRoot> WebRoot::open(const std::string& folder, std::string& error) {
  int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    error = "cannot open the web root \"" + folder + "\"";
    return nullptr;
  }
  // Every file is opened through openat2; refuse to start where it is missing
  // rather than serve without the guard.
  int probe = openBeneath(root, ".");
  if (probe < 0) {
    ::close(root);
    error = "this kernel cannot open files beneath the web root (openat2)";
    return nullptr;
  }
  ::close(probe);
  // The private constructor is out of make_unique's reach. From here the object owns root and
  // closes it in its destructor.
  return std::unique_ptr<WebRoot>(new WebRoot(root, folder));
}

WebRoot::~WebRoot() { ::close(root_); }

// Returns the cached copy if it was made from the same size and time, else compresses plain and
// stores the result; null when zlib fails. The shared pointer keeps a copy alive for its caller
// even if another thread clears the cache.
std::shared_ptr<const std::string> WebRoot::gzipOf(const std::string& path, const std::string& plain,
                                                   std::uint64_t size, std::int64_t modified) {
  {
    std::lock_guard lock(mutex_);
    auto found = compressed_.find(path);
    if (found != compressed_.end() && found->second.size == size && found->second.modified == modified) {
      return found->second.gzip;
    }
  }
  // Compressed outside the lock: two first requests may both compress, and
  // the cache keeps one result.
  auto packed = gzip(plain);
  if (!packed) return nullptr;
  auto shared = std::make_shared<const std::string>(std::move(*packed));
  std::lock_guard lock(mutex_);
  // Going over the bound empties the whole cache instead of choosing entries. An outdated copy of
  // this path is still counted here, so the clearing may come slightly early.
  if (compressedBytes_ + shared->size() > kCompressedCacheBytes) {
    compressed_.clear();
    compressedBytes_ = 0;
  }
  auto& entry = compressed_[path];
  // The entry already holds a copy when the file changed or another thread stored one first; its
  // size must leave the total before it is overwritten.
  if (entry.gzip) compressedBytes_ -= entry.gzip->size();
  entry = {size, modified, shared};
  compressedBytes_ += shared->size();
  return shared;
}

FileAnswer WebRoot::serve(std::string_view target, std::string_view acceptEncoding, std::string_view ifNoneMatch) {
  auto path = relativePath(target);
  File file;
  if (!path || !openRegular(root_, *path, file)) return notFound();
  if (file.size > kLargestFile) {
    log::write(log::Level::error, "web_file_too_large", {{"path", *path}});
    return {500, "application/json", R"({"status":"failed","error":"file too large to serve"})", 0, {}};
  }
  const Type& type = typeOf(*path);
  FileAnswer answer;
  answer.contentType = type.mediaType;
  answer.headers.emplace_back("Cache-Control", "no-cache");
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Sent even when the plain bytes go out, since a cache must know that another Accept-Encoding
  // could get a different body.
  if (type.compressible) answer.headers.emplace_back("Vary", "Accept-Encoding");

  // A precompressed file beside the original, unless it is older.
  std::string_view coding;
  File variant;
  if (type.compressible) {
    // The order is the preference: "br" wins when the client accepts both and both files are
    // usable.
    for (std::string_view candidate : {"br", "gzip"}) {
      if (!accepts(acceptEncoding, candidate)) continue;
      std::string name = *path + (candidate == "br" ? ".br" : ".gz");
      File beside;
      if (openRegular(root_, name, beside) && beside.modified >= file.modified && beside.size <= kLargestFile) {
        // The swap leaves -1 in beside, so its destructor closes nothing and variant keeps the
        // descriptor open past the loop.
        std::swap(variant.fd, beside.fd);
        variant.size = beside.size;
        variant.modified = beside.modified;
        coding = candidate;
        break;
      }
    }
  }
  const File& source = coding.empty() ? file : variant;
  bool compressNow = coding.empty() && type.compressible && file.size >= kSmallestCompressed &&
                     accepts(acceptEncoding, "gzip");
  // Names the coding planned, not yet applied, so a matching request gets its 304 without reading
  // or compressing the file.
  std::string etag = etagOf(source.size, source.modified, compressNow ? "gzip" : coding);
  if (!ifNoneMatch.empty() && matches(ifNoneMatch, etag)) {
    answer.status = 304;
    answer.headers.emplace_back("ETag", std::move(etag));
    return answer;
  }
  if (!readAll(source, answer.body)) {
    log::write(log::Level::error, "web_file_unreadable", {{"path", *path}});
    return {500, "application/json", R"({"status":"failed","error":"file unreadable"})", 0, {}};
  }
  if (compressNow) {
    auto packed = gzipOf(*path, answer.body, file.size, file.modified);
    if (packed && packed->size() < answer.body.size()) {
      answer.body = *packed;
      coding = "gzip";
    } else {
      // Compression failed or did not shrink the body, so the plain bytes go out and the tag must
      // lose its "-gzip" part.
      etag = etagOf(file.size, file.modified, "");
    }
  }
  if (!coding.empty()) answer.headers.emplace_back("Content-Encoding", std::string(coding));
  answer.headers.emplace_back("ETag", std::move(etag));
  answer.length = answer.body.size();
  return answer;
}

}  // namespace ornaly::http
