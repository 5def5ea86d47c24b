/*
 * Reads whole files under a size limit and replaces files by way of a temporary, using POSIX calls
 * directly. Both functions report failure through their return value and put the reason in `why`,
 * taken from errno where a system call failed. Calls interrupted by a signal are retried in the
 * read and write loops, and short reads and writes carry on from where they stopped.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace farm {

std::optional<std::string> readInputFile(const std::filesystem::path& file, std::string& why) {
  // Non-blocking, so a FIFO is judged by fstat instead of waiting for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOENT ? "does not exist" : std::string("cannot be opened (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  // Closes the descriptor on every return below, including the early refusals.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
    return std::nullopt;
  }
  const std::string tooLarge = "is larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MB";
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxInputFileBytes) {
    why = tooLarge;
    return std::nullopt;
  }
  std::string out;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // The size is a hint only: a file growing while read still stops at the bound.
  for (;;) {
    if (got > kMaxInputFileBytes) {
      why = tooLarge;
      return std::nullopt;
    }
    // The buffer must have room here, since a read of zero bytes returns 0 and would pass for the
    // end of the file. A 10-byte file fills its buffer, grows it to 4096, reads 0 and is cut back
    // to 10 after the loop.
    if (got == out.size()) out.resize(std::max<size_t>(out.size() * 2, 4096));
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::string("cannot be read (") + std::strerror(errno) + ")";
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

bool replaceFileDurably(const std::filesystem::path& file, const std::string& bytes, std::string& why) {
  const std::filesystem::path tmp = file.string() + ".tmp";
  auto failed = [&](const std::string& step) {
    // The reason is built before unlink, which may overwrite errno.
    why = step + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot create " + tmp.string() + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close may change errno too, so the write's own error is kept for failed() to report.
      const int e = errno;
      ::close(fd);
      errno = e;
      return failed("cannot write " + tmp.string());
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a power cut could leave the new name
  // on a file whose contents were never stored.
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return failed("cannot flush " + tmp.string());
  }
  if (::close(fd) != 0) return failed("cannot close " + tmp.string());
  if (::rename(tmp.c_str(), file.c_str()) != 0) return failed("cannot replace " + file.string());
  // A bare name such as "a.txt" has no parent path; its folder is the current one.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is in place either way; only how long the rename lasts is in doubt.
  if (dfd < 0 || ::fsync(dfd) != 0) {
    why = "cannot flush the folder " + dir.string() + ": " + std::strerror(errno);
    if (dfd >= 0) ::close(dfd);
    return false;
  }
  ::close(dfd);
  return true;
}

}  // namespace farm
