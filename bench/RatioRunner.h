// Runs the registered benchmarks and prints each one's figure as a ratio of
// its family's baseline measured in the same run: a benchmark named
// "Family/Baseline" is the reference for every other "Family/..." one.
#pragma once

// What main() returns. Benchmarks that time each repetition themselves
// report a "median_us" counter; a family is then compared by its medians.
// Benchmarks that measure another cost (CPU time per packet) report it as
// "cost_us", compared the same way.
int TcRunRatioBenchmarks(int argc, char** argv);

// Takes "--seconds=S" out of the arguments, so that the rest can go to the
// benchmark library: S when it is above 0, else `fallback`.
double TcTakeSecondsArgument(int& argc, char** argv, double fallback);
