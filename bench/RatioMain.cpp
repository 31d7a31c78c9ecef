// main() of a benchmark that needs nothing set up before it runs.
#include "RatioRunner.h"

int main(int argc, char** argv)
{
    return TcRunRatioBenchmarks(argc, argv);
}
