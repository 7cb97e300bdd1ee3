/*
 * Tests rtl's memory figures. The parsers read the text of /proc/meminfo and of a cgroup's limit
 * and usage files. LeastKnown combines figures in which -1 means unknown. AvailableMemory is
 * checked to honour an address-space limit set on the process.
 */
#include "rtl/MemoryInfo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(MemoryInfo, ReadsTheFiguresOfTheSystemFiles) {
  // Figures are given in kB and come back in bytes: 20000000 * 1024.
  EXPECT_EQ(rtl::MemAvailableFromMeminfo("MemTotal:       24000000 kB\n"
                                         "MemFree:         1000000 kB\n"
                                         "MemAvailable:   20000000 kB\n"),
            int64_t{20000000} * 1024);
  EXPECT_EQ(rtl::MemAvailableFromMeminfo("MemAvailable: 17 kB"), 17 * 1024);
  // Only a field named exactly MemAvailable counts; a longer name that ends in it is not taken.
  EXPECT_EQ(rtl::MemAvailableFromMeminfo("XMemAvailable: 17 kB\n"), -1);
  EXPECT_EQ(rtl::MemAvailableFromMeminfo("MemTotal: 5 kB\n"), -1);
  EXPECT_EQ(rtl::MemAvailableFromMeminfo("MemAvailable: lots\n"), -1);
  // A figure too large for int64 gives -1 rather than a wrapped value.
  EXPECT_EQ(rtl::MemAvailableFromMeminfo("MemAvailable: 99999999999999999999 kB\n"), -1);

  // Room is limit minus usage: 1610612736 - 536870912 = 1073741824 = 2^30.
  EXPECT_EQ(rtl::CgroupRoom("1610612736\n", "536870912\n"), int64_t{1} << 30);
  // Usage above the limit gives 0, never a negative room.
  EXPECT_EQ(rtl::CgroupRoom("1000\n", "2000\n"), 0);
  EXPECT_EQ(rtl::CgroupRoom("max\n", "2000\n"), -1);  // no limit
  EXPECT_EQ(rtl::CgroupRoom("", ""), -1);

  // -1 is unknown; the result is the smallest known figure, or -1 when neither is known.
  EXPECT_EQ(rtl::LeastKnown(-1, -1), -1);
  EXPECT_EQ(rtl::LeastKnown(5, -1), 5);
  EXPECT_EQ(rtl::LeastKnown(-1, 5), 5);
  EXPECT_EQ(rtl::LeastKnown(7, 5), 5);
}

TEST(MemoryInfo, AnAddressSpaceLimitBoundsWhatIsAvailable) {
  const int64_t free = rtl::AvailableMemory();
  ASSERT_GT(free, 0);
  // In a child process: a limit 1.5 GB above what the process takes now.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1) _exit(2);
    fclose(statm);
    // The first field of statm is the total program size in pages.
    const int64_t used = int64_t{pages} * sysconf(_SC_PAGESIZE);
    // 3 << 29 bytes is 1.5 GiB above the current size.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(used + (int64_t{3} << 29));
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    const int64_t bounded = rtl::AvailableMemory();
    // Exit 2 or 3 means setup failed; exit 1 means the figure was not bounded by the limit's
    // headroom.
    _exit(bounded > 0 && bounded <= (int64_t{3} << 29) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
