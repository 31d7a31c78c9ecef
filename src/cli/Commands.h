// The tessra commands; each takes the arguments after its own name and
// returns the process's exit code (0 done, 1 failed, 2 usage error).
#pragma once

namespace cli {

int Version(int argc, char** argv);
int List(int argc, char** argv);
int Info(int argc, char** argv);
int Dump(int argc, char** argv);
int Get(int argc, char** argv);
int Set(int argc, char** argv);
int Run(int argc, char** argv);
int Grab(int argc, char** argv);
int Stream(int argc, char** argv);
int Events(int argc, char** argv);

} // namespace cli
