// Clang's thread-safety analysis: which lock guards which member, and which
// functions take, release or need a lock. The clang build (the "clang"
// preset, run by scripts/test) checks them with -Wthread-safety; other
// compilers ignore them.
#pragma once

#if defined(__clang__)
#define TC_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TC_THREAD_ATTRIBUTE(x)
#endif

#define TC_CAPABILITY(name) TC_THREAD_ATTRIBUTE(capability(name))
#define TC_SCOPED_CAPABILITY TC_THREAD_ATTRIBUTE(scoped_lockable)
#define TC_GUARDED_BY(lock) TC_THREAD_ATTRIBUTE(guarded_by(lock))
#define TC_PT_GUARDED_BY(lock) TC_THREAD_ATTRIBUTE(pt_guarded_by(lock))
#define TC_REQUIRES(...) TC_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define TC_EXCLUDES(...) TC_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define TC_ACQUIRE(...) TC_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define TC_RELEASE(...) TC_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TC_TRY_ACQUIRE(...) TC_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define TC_NO_THREAD_SAFETY_ANALYSIS TC_THREAD_ATTRIBUTE(no_thread_safety_analysis)
// The lock of a class that is its own (private) cTcLocker base.
#define TC_OWN_LOCK static_cast<cTcLocker&>(*this)
