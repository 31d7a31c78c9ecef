# Warnings on for our own targets; -Werror in CI (TESSRA_WERROR).
add_library(tessra_warnings INTERFACE)
target_compile_options(tessra_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wcast-align
  -Wformat=2 -Wnull-dereference -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  # Clang checks the lock annotations of core/ThreadSafety.h.
  $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local -Wthread-safety>)
# The C flags are set separately: several options above are C++ only.
add_library(tessra_c_warnings INTERFACE)
target_compile_options(tessra_c_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TESSRA_WERROR)
  target_compile_options(tessra_warnings INTERFACE -Werror)
  target_compile_options(tessra_c_warnings INTERFACE -Werror)
endif()
