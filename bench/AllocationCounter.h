// Counts heap allocations of the whole process while switched on: the
// benchmark binary that links this replaces malloc, calloc and realloc (so
// operator new, which calls malloc, is counted too) with counting wrappers
// around the C library's own.
#pragma once

#include <cstdint>

void TcCountAllocations(bool on);
uint64_t TcAllocationCount();
