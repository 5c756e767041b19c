#pragma once
// How many threads a batch should start: the cores this process may run on (its CPU
// affinity, which `taskset`, cgroups' cpusets and container limits narrow), not the cores
// the machine has.
namespace jollop::platform {

// The CPUs in the calling thread's affinity mask, at least 1; the machine's thread count
// where the system has no affinity masks.
int UsableCores();

}  // namespace jollop::platform
