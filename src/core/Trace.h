// The library's debug trace. Every call produces one line "Tc<T> ...\n"
// (Trace: protocol progress) or "Tc<D> ...\n" (Report: a violated internal
// expectation), cut at 255 characters. A library must not write to its
// application's stderr, so lines go to a sink that is silent by default;
// tests and developers install one to watch them.
#pragma once

#include <cstdarg>
#include <cstddef>

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every finished line (with its line feed). Called on the tracing
// thread, one line at a time. nullptr silences the trace again.
using tTcTraceSink = void (*)(const char* line, void* context);
void TcSetTraceSink(tTcTraceSink sink, void* context);

// Builds a line the way Trace and Report do, into a buffer of at least 256
// bytes. Exposed for tests.
constexpr size_t kTcTraceLineSize = 256;
void TcFormatTraceLine(char* line, const char* tag, const char* format, va_list args);
