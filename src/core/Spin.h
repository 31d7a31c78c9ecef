// For the few waits that watch a flag for microseconds before they sleep:
// tells the core that this is a spin, so a sibling hardware thread gets the
// pipeline and the core draws less power meanwhile.
#pragma once

inline void TcCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
