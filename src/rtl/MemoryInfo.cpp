/*
 * Works out how many bytes this process may still take, using three Linux sources. /proc/meminfo
 * gives the system figure, getrlimit with /proc/self/statm gives the address-space room, and
 * /proc/self/cgroup leads to the cgroup v2 memory files. Each source gives -1 when its file is
 * missing or malformed, and LeastKnown folds the figures together so that a missing one never
 * hides a known one.
 */
#include "rtl/MemoryInfo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <iterator>
#include <string>

#include "rtl/Streams.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

namespace rtl {

namespace {

// The text of a small system file (its first MiB at most), or empty when it cannot be read.
std::string ReadSmallFile(const std::string& AName) {
  std::string text;
  try {
    TFileStream in(Utf8ToString(AName), fmOpenRead);
    // The return value is ignored, so a longer file yields the part read before the limit was
    // reached.
    ReadToEnd(in, text, 1 << 20);
  } catch (const Exception&) {
    text.clear();
  }
  return text;
}

// The leading decimal number of AText after spaces, or -1.
int64_t LeadingNumber(std::string_view AText) {
  while (!AText.empty() && (AText.front() == ' ' || AText.front() == '\t')) AText.remove_prefix(1);
  int64_t value = -1;
  const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  (void)end;
  // A string that starts with no digit, such as "max", gives -1 rather than 0.
  return ec == std::errc() && value >= 0 ? value : -1;
}

// The room under the address-space limit: the limit less the process's size now.
int64_t AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  // The first field of statm is the total program size in pages, so "2500 ..." with 4096-byte
  // pages is 10240000 bytes used.
  const int64_t pages = LeadingNumber(ReadSmallFile("/proc/self/statm"));
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize <= 0) return -1;
  const int64_t used = pages * pageSize;
  const int64_t cap = static_cast<int64_t>(limit.rlim_cur);
  return cap > used ? cap - used : 0;
}

int64_t OwnCgroupRoom() {
  // "0::/path" names the process's group in the unified hierarchy.
  const std::string groups = ReadSmallFile("/proc/self/cgroup");
  const size_t at = groups.find("0::");
  if (at == std::string::npos) return -1;
  size_t end = groups.find('\n', at);
  if (end == std::string::npos) end = groups.size();
  // For "0::/app.slice" the directory is /sys/fs/cgroup/app.slice; a root group "/" gives a
  // doubled slash, which the file system accepts.
  const std::string dir = "/sys/fs/cgroup" + groups.substr(at + 3, end - at - 3);
  return CgroupRoom(ReadSmallFile(dir + "/memory.max"), ReadSmallFile(dir + "/memory.current"));
}

}  // namespace

int64_t MemAvailableFromMeminfo(std::string_view AMeminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = 0;
  while ((at = AMeminfo.find(kKey, at)) != std::string_view::npos) {
    // Only a key at the start of a line counts, so a longer key that merely ends in
    // "MemAvailable:" is skipped.
    if (at == 0 || AMeminfo[at - 1] == '\n') {
      const int64_t kib = LeadingNumber(AMeminfo.substr(at + kKey.size()));
      // The guard keeps kib * 1024 from overflowing; "MemAvailable: 8000 kB" gives 8192000.
      if (kib < 0 || kib > INT64_MAX / 1024) return -1;
      return kib * 1024;
    }
    at += kKey.size();
  }
  return -1;
}

int64_t CgroupRoom(std::string_view AMax, std::string_view ACurrent) {
  const int64_t max = LeadingNumber(AMax);
  const int64_t current = LeadingNumber(ACurrent);
  if (max < 0 || current < 0) return -1;
  return max > current ? max - current : 0;
}

int64_t LeastKnown(int64_t A, int64_t B) {
  // LeastKnown(-1, 5) is 5, LeastKnown(3, 5) is 3, and two -1s give -1.
  if (A < 0) return B;
  if (B < 0) return A;
  return A < B ? A : B;
}

int64_t AvailableMemory() {
  int64_t room = MemAvailableFromMeminfo(ReadSmallFile("/proc/meminfo"));
  room = LeastKnown(room, AddressSpaceRoom());
  return LeastKnown(room, OwnCgroupRoom());
}

}  // namespace rtl
