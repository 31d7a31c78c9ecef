/* Compiles the public header as C and pins every record's layout. */
#include "tessra.h"

#include <stddef.h>
#include <stdio.h>

/* Checked while compiling, so a moved field stops the build. The message is pasted together from
   the arguments, for example "sTcFrame.Width moved". */
#define CHECK_OFFSET(type, field, offset)                                                          \
    _Static_assert(offsetof(type, field) == (offset), #type "." #field " moved")

CHECK_OFFSET(sTcCameraInfo, UniqueId, 0);
/* The gap to the next offset fixes the room for the text: 36 - 4 gives 32 bytes here, and 72 - 56
   gives 16 for DisplayName. */
CHECK_OFFSET(sTcCameraInfo, SerialString, 4);
CHECK_OFFSET(sTcCameraInfo, PartNumber, 36);
CHECK_OFFSET(sTcCameraInfo, PartVersion, 40);
CHECK_OFFSET(sTcCameraInfo, PermittedAccess, 44);
CHECK_OFFSET(sTcCameraInfo, InterfaceId, 48);
CHECK_OFFSET(sTcCameraInfo, InterfaceType, 52);
CHECK_OFFSET(sTcCameraInfo, DisplayName, 56);
CHECK_OFFSET(sTcCameraInfo, _reserved, 72);
_Static_assert(sizeof(sTcCameraInfo) == 88, "sTcCameraInfo is 88 bytes");

CHECK_OFFSET(sTcIpSettings, Mode, 0);
CHECK_OFFSET(sTcIpSettings, SupportedModes, 4);
CHECK_OFFSET(sTcIpSettings, CurrentAddress, 8);
CHECK_OFFSET(sTcIpSettings, CurrentSubnet, 12);
CHECK_OFFSET(sTcIpSettings, CurrentGateway, 16);
CHECK_OFFSET(sTcIpSettings, StoredAddress, 20);
CHECK_OFFSET(sTcIpSettings, StoredSubnet, 24);
CHECK_OFFSET(sTcIpSettings, StoredGateway, 28);
/* Eight fields of 4 bytes fill the first 32 bytes, and the reserved tail brings the record to 64. */
CHECK_OFFSET(sTcIpSettings, _reserved, 32);
_Static_assert(sizeof(sTcIpSettings) == 64, "sTcIpSettings is 64 bytes");

CHECK_OFFSET(sTcCameraEvent, Id, 0);
CHECK_OFFSET(sTcCameraEvent, TimeLow, 4);
CHECK_OFFSET(sTcCameraEvent, TimeHigh, 8);
CHECK_OFFSET(sTcCameraEvent, Words, 12);
CHECK_OFFSET(sTcCameraEvent, Spare, 28);
_Static_assert(sizeof(sTcCameraEvent) == 32, "sTcCameraEvent is 32 bytes");

/* Records with pointers take the natural 64-bit layout of their fields. */
#define P sizeof(void*)
CHECK_OFFSET(sTcFrame, ImageBuffer, 0);
/* The size fields take a whole pointer slot, as what follows them is aligned like a pointer. With
   8-byte pointers the first four fields sit at 0, 8, 16 and 24, and Context at 32. */
CHECK_OFFSET(sTcFrame, ImageBufferSize, P);
CHECK_OFFSET(sTcFrame, AncillaryBuffer, 2 * P);
CHECK_OFFSET(sTcFrame, AncillaryBufferSize, 3 * P);
CHECK_OFFSET(sTcFrame, Context, 4 * P);
CHECK_OFFSET(sTcFrame, _reserved1, 8 * P);
CHECK_OFFSET(sTcFrame, Status, 8 * P + 32);
CHECK_OFFSET(sTcFrame, ImageSize, 8 * P + 36);
CHECK_OFFSET(sTcFrame, AncillarySize, 8 * P + 40);
CHECK_OFFSET(sTcFrame, Width, 8 * P + 44);
CHECK_OFFSET(sTcFrame, Height, 8 * P + 48);
CHECK_OFFSET(sTcFrame, RegionX, 8 * P + 52);
CHECK_OFFSET(sTcFrame, RegionY, 8 * P + 56);
CHECK_OFFSET(sTcFrame, Format, 8 * P + 60);
CHECK_OFFSET(sTcFrame, BitDepth, 8 * P + 64);
CHECK_OFFSET(sTcFrame, BayerPattern, 8 * P + 68);
CHECK_OFFSET(sTcFrame, FrameCount, 8 * P + 72);
CHECK_OFFSET(sTcFrame, TimestampLo, 8 * P + 76);
CHECK_OFFSET(sTcFrame, TimestampHi, 8 * P + 80);
/* With 8-byte pointers this starts at 148 and its 128 bytes end at 276, which the size check
   rounds up to 280. With 4-byte pointers it ends at 244, already a multiple of 4. */
CHECK_OFFSET(sTcFrame, _reserved2, 8 * P + 84);
/* The tail pads to pointer alignment. */
_Static_assert(sizeof(sTcFrame) == (8 * P + 84 + 128 + P - 1) / P * P, "sTcFrame size");

CHECK_OFFSET(sTcAttrInfo, type, 0);
CHECK_OFFSET(sTcAttrInfo, flags, 4);
CHECK_OFFSET(sTcAttrInfo, category, 8);
CHECK_OFFSET(sTcAttrInfo, impact, 8 + P);

CHECK_OFFSET(sTcRawCommand, Flags, 0);
CHECK_OFFSET(sTcRawCommand, Command, 4);
CHECK_OFFSET(sTcRawCommand, Acknowledge, 8);
CHECK_OFFSET(sTcRawCommand, Payload, 16);

/* The exports return eTcError, so its width belongs to the binary interface; the values pinned
   next would catch a renumbered enumeration. */
_Static_assert(sizeof(eTcError) == 4 && sizeof(eTcImageFormat) == 4, "32-bit enumerations");
_Static_assert(TcErrFirewall == 22 && TcFmtBgra32 == 11 && TcBayerBGGR == 3, "values");
_Static_assert(TcOrdinal_TcVersion == 1 && TcOrdinal__Tc_Factory_Test_100 == 1012, "ordinals");

/* Calling the library from C also shows that the header's declarations link without C++ name
   mangling. */
int main(void)
{
    /* TcVersion needs no initialisation. */
    uint32_t major = 0, minor = 0;
    TcVersion(&major, &minor);
    if (major != 1 || minor != 21) {
        /* The casts match %u, since uint32_t need not be unsigned int. */
        fprintf(stderr, "TcVersion gave %u.%u\n", (unsigned)major, (unsigned)minor);
        return 1;
    }
    return 0;
}
