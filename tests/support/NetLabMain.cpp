// main() of a test binary that needs simulated cameras: it runs itself
// inside a fresh network lab, never in the machine's own network.
#include <gtest/gtest.h>

#include "NetLab.h"

int main(int argc, char** argv)
{
    const int status = tessra::test::NetLab::runInside(argc, argv);
    if (status >= 0)
        return status;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
