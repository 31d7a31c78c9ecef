// main() for test binaries that open sockets: every test runs inside a
// private network namespace, or none runs at all.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/PrivateNetwork.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing runs no test and the build lists tests, so it needs no namespace.
    if (!GTEST_FLAG_GET(list_tests)) {
        std::string failed = tctest::EnterPrivateNetwork();
        if (!failed.empty()) {
            fprintf(stderr,
                    "FATAL: cannot enter a private network namespace: %s\n"
                    "No test ran: these tests must not touch the host's network.\n",
                    failed.c_str());
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
