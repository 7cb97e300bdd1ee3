// How much memory this process may still take, for a run that keeps its rows in memory: the
// least of the memory the system has available, the room under the process's address-space
// limit, and the room left in its control group.
//
//   const int64_t free = AvailableMemory();   // -1: not known
#pragma once

#include <cstdint>
#include <string_view>

namespace rtl {

// -1 when no figure is known.
int64_t AvailableMemory();

// The pieces, for tests. Each is -1 when its figure is missing or malformed.
// MemAvailable of /proc/meminfo, in bytes.
int64_t MemAvailableFromMeminfo(std::string_view AMeminfo);
// The limit of a cgroup v2 memory.max file ("max": none, -1) less the usage in
// memory.current, at least 0.
int64_t CgroupRoom(std::string_view AMax, std::string_view ACurrent);
// The least of the known figures (those not -1), or -1.
int64_t LeastKnown(int64_t A, int64_t B);

}  // namespace rtl
