// Bayer frame to three colour planes. Callable without initialisation.
#include "tessra.h"

extern "C" uint32_t TcUtilityColorInterpolate(const sTcFrame*, void*, void*, void*, uint32_t,
                                              uint32_t)
{
    // The demosaicing kernels come with the image utility; until then the
    // call writes nothing, as it does for any frame it cannot convert.
    return 0;
}
