/* An application built against an installed Tessra: it starts the library,
 * prints its version beside the header's and the number of cameras it sees,
 * and stops it. It needs no camera. */
#include <stdio.h>
#include <tessra.h>

int main(void)
{
    eTcError status = TcInitialize();
    if (status != TcErrNone) {
        fprintf(stderr, "TcInitialize failed with status %u\n", (unsigned)status);
        return 1;
    }
    uint32_t major = 0;
    uint32_t minor = 0;
    TcVersion(&major, &minor);
    printf("tessra %u.%u (header %u.%u), %u cameras\n", (unsigned)major, (unsigned)minor,
           TC_VERSION_MAJOR, TC_VERSION_MINOR, (unsigned)TcCameraCount());
    TcUnInitialize();
    return 0;
}
