/*
 * Formats trace lines and hands them to one process-wide sink. Trace() and Report() differ only in
 * the tag they pass to Emit(), which formats into a stack buffer and calls the sink, or drops the
 * message when none is set. sinkMutex covers the sink, its context and the call itself, so another
 * thread's TcSetTraceSink() waits until a call in progress has returned.
 */
#include "core/Trace.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/Locker.h"

namespace {

cTcMutex sinkMutex{{"trace sink", eTcLockLevel::Trace}};
tTcTraceSink currentSink = nullptr;
void* currentContext = nullptr;

void Emit(const char* tag, const char* format, va_list args)
{
    std::lock_guard guard(sinkMutex);
    if (!currentSink)
        return;
    char line[kTcTraceLineSize];
    TcFormatTraceLine(line, tag, format, args);
    currentSink(line, currentContext);
}

// A cut in the first step may leave half a conversion ("...%" or "...%l") at
// the end of the format; drop it rather than hand vsnprintf a broken directive.
void DropIncompleteConversion(char* format)
{
    for (size_t i = 0; format[i] != '\0'; ++i) {
        if (format[i] != '%')
            continue;
        if (format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // The end is tested first because strchr also finds the terminator of its own string,
        // which would carry j past the format.
        while (format[j] != '\0' && strchr("-+ #0123456789.*hlLqjzt", format[j]))
            ++j;
        if (format[j] == '\0') {
            format[i] = '\0';
            return;
        }
        i = j;
    }
}

} // namespace

void TcFormatTraceLine(char* line, const char* tag, const char* format, va_list args)
{
    char expanded[kTcTraceLineSize];
    int written = snprintf(expanded, sizeof expanded, "Tc%s %s\n", tag, format);
    // snprintf returns the uncut length, so 256 or more means the format lost its tail.
    if (written >= static_cast<int>(sizeof expanded))
        DropIncompleteConversion(expanded);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    vsnprintf(line, kTcTraceLineSize, expanded, args);
#pragma GCC diagnostic pop
}

void TcSetTraceSink(tTcTraceSink sink, void* context)
{
    std::lock_guard guard(sinkMutex);
    currentSink = sink;
    currentContext = context;
}

void Trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit("<T>", format, args);
    va_end(args);
}

void Report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit("<D>", format, args);
    va_end(args);
}
