// CPU time of this process's threads, read from /proc: a library thread is
// found by the name it gives itself.
#pragma once

#include <cstdint>
#include <string>

// Nanoseconds the threads named `name` have run together (one per camera
// for a receiver), or -1 when no thread has that name.
int64_t TcThreadCpuNs(const std::string& name);

// Nanoseconds the calling thread has run.
int64_t TcOwnThreadCpuNs();

// Nanoseconds all threads of the process have run.
int64_t TcProcessCpuNs();
