/*
 * Tessra: GigE Vision camera library, flat C interface.
 *
 * Every export returns an eTcError status unless noted. Output arguments are
 * meaningful only when the status is TcErrNone. All durations are in
 * milliseconds; a timeout of 0 means "wait without limit". IP addresses in
 * arguments and records are IPv4 in network byte order.
 *
 * Threads: any application thread may call any export at any time. Callbacks
 * run on library threads: link callbacks on "GvPnPNotifier", camera event
 * callbacks on "GvEventNotifier", frame callbacks on the camera's "TcFmLoop".
 */
#ifndef TESSRA_H
#define TESSRA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TC_API __attribute__((visibility("default")))
#else
#define TC_API
#endif

/*
 * Named values of the 32-bit types below: typed constants in C++, enumeration
 * constants in C.
 */
#ifdef __cplusplus
#define TC_VALUE(name, value) static const uint32_t name = value;
#else
#define TC_VALUE(name, value) enum { name = value };
#endif

/* ------------------------------------------------------------------------ */
/* Status codes                                                              */

typedef uint32_t eTcError;
TC_VALUE(TcErrNone, 0) /* "No error" */
TC_VALUE(TcErrCameraFault, 1) /* "Unexpected camera fault" */
TC_VALUE(TcErrInternalFault, 2) /* "Unexpected fault in Tessra or driver" */
TC_VALUE(TcErrBadHandle, 3) /* "Camera handle is invalid" */
TC_VALUE(TcErrBadParameter, 4) /* "Bad parameter to API call" */
TC_VALUE(TcErrBadSequence, 5) /* "Sequence of API calls is incorrect" */
TC_VALUE(TcErrNotFound, 6) /* "Camera or attribute not found" */
TC_VALUE(TcErrAccessDenied, 7) /* "Camera cannot be opened in the specified mode" */
TC_VALUE(TcErrUnplugged, 8) /* "Camera was unplugged" */
TC_VALUE(TcErrInvalidSetup, 9) /* "Setup is invalid (an attribute is invalid)" */
TC_VALUE(TcErrResources, 10) /* "System/network resources or memory not available" */
TC_VALUE(TcErrBandwidth, 11) /* "1394 bandwidth not available" */
TC_VALUE(TcErrQueueFull, 12) /* "Too many frames on queue" */
TC_VALUE(TcErrBufferTooSmall, 13) /* "Frame buffer is too small" */
TC_VALUE(TcErrCancelled, 14) /* "Frame cancelled by user" */
TC_VALUE(TcErrDataLost, 15) /* "The data for the frame was lost" */
TC_VALUE(TcErrDataMissing, 16) /* "Some data in the frame is missing" */
TC_VALUE(TcErrTimeout, 17) /* "Timeout during wait" */
TC_VALUE(TcErrOutOfRange, 18) /* "Attribute value is out of the expected range" */
TC_VALUE(TcErrWrongType, 19) /* "Attribute is not this type (wrong access function)" */
TC_VALUE(TcErrForbidden, 20) /* "Attribute write forbidden at this time" */
TC_VALUE(TcErrUnavailable, 21) /* "Attribute is not available at this time" */
TC_VALUE(TcErrFirewall, 22) /* "Streaming port is blocked by the firewall" */

/* ------------------------------------------------------------------------ */
/* Cameras                                                                   */

/* Opaque handle of an open camera; never null while the camera is open. */
typedef struct tTcCameraHandle* hTcCamera;

typedef uint32_t eTcInterface;
TC_VALUE(TcInterfaceFirewire, 1) /* never produced by this library */
TC_VALUE(TcInterfaceEthernet, 2)

/* Bit set. */
typedef uint32_t eTcAccess;
TC_VALUE(TcAccessMonitor, 2) /* observe and receive the stream without control */
TC_VALUE(TcAccessMaster, 4) /* exclusive control */

typedef uint32_t eTcLinkEvent;
TC_VALUE(TcLinkAdd, 1) /* a camera became available */
TC_VALUE(TcLinkRemove, 2) /* a camera went away */
TC_VALUE(TcLinkLoader, 3) /* a device in firmware-loader mode was described */

/* 88 bytes. */
typedef struct sTcCameraInfo {
    uint32_t UniqueId;         /* low 24 bits of the camera's MAC address */
    char     SerialString[32]; /* "%02d-%04lu%c-%05u" */
    uint32_t PartNumber;
    uint32_t PartVersion;      /* a character code, e.g. 'A' */
    uint32_t PermittedAccess;  /* eTcAccess bits an open may use now */
    uint32_t InterfaceId;      /* OS interface index of the host adapter */
    uint32_t InterfaceType;    /* eTcInterface */
    char     DisplayName[16];  /* user-defined name, else model name; may lack a NUL */
    uint32_t _reserved[4];
} sTcCameraInfo;

/* 64 bytes. Addresses in network byte order. */
typedef struct sTcIpSettings {
    uint32_t Mode;            /* IP configuration mode bits: 1, 2, 4 */
    uint32_t SupportedModes;  /* read only */
    uint32_t CurrentAddress;
    uint32_t CurrentSubnet;
    uint32_t CurrentGateway;
    uint32_t StoredAddress;
    uint32_t StoredSubnet;
    uint32_t StoredGateway;
    uint32_t _reserved[8];
} sTcIpSettings;

/* 32 bytes, delivered in arrays. */
typedef struct sTcCameraEvent {
    uint32_t Id;        /* the entry's 16-bit event id */
    uint32_t TimeLow;   /* camera ticks, see "TimeStampFrequency" */
    uint32_t TimeHigh;
    uint32_t Words[4];  /* Words[0]: the entry's block id */
    uint32_t Spare;
} sTcCameraEvent;

/* ------------------------------------------------------------------------ */
/* Frames                                                                    */

typedef uint32_t eTcImageFormat;
TC_VALUE(TcFmtMono8, 0)
TC_VALUE(TcFmtMono16, 1)
TC_VALUE(TcFmtBayer8, 2)
TC_VALUE(TcFmtBayer16, 3)
TC_VALUE(TcFmtRgb24, 4)
TC_VALUE(TcFmtRgb48, 5)
TC_VALUE(TcFmtYuv411, 6)
TC_VALUE(TcFmtYuv422, 7)
TC_VALUE(TcFmtYuv444, 8)
TC_VALUE(TcFmtBgr24, 9)
TC_VALUE(TcFmtRgba32, 10)
TC_VALUE(TcFmtBgra32, 11)

/* Bit 0: row phase, bit 1: column phase of the mosaic. */
typedef uint32_t eTcBayerPattern;
TC_VALUE(TcBayerRGGB, 0)
TC_VALUE(TcBayerGBRG, 1)
TC_VALUE(TcBayerGRBG, 2)
TC_VALUE(TcBayerBGGR, 3)

/*
 * Frame record, owned by the application. The library writes into it from
 * TcCaptureQueueFrame until the frame's completion (callback called or wait
 * released) and never frees or copies it.
 */
typedef struct sTcFrame {
    void*           ImageBuffer;         /* in */
    uint32_t        ImageBufferSize;     /* in: bytes */
    void*           AncillaryBuffer;     /* in: not used by this library */
    uint32_t        AncillaryBufferSize; /* in: not used */
    void*           Context[4];          /* the caller's own */
    uint8_t         _reserved1[32];
    eTcError        Status;              /* out */
    uint32_t        ImageSize;           /* out: bytes written */
    uint32_t        AncillarySize;       /* out: always 0 */
    uint32_t        Width;               /* out */
    uint32_t        Height;              /* out */
    uint32_t        RegionX;             /* out */
    uint32_t        RegionY;             /* out */
    eTcImageFormat  Format;              /* out */
    uint32_t        BitDepth;            /* out: significant bits per value */
    eTcBayerPattern BayerPattern;        /* out: Bayer formats of colour cameras only */
    uint32_t        FrameCount;          /* out: stream block id, 1 to 65535 */
    uint32_t        TimestampLo;         /* out: camera ticks */
    uint32_t        TimestampHi;         /* out */
    uint8_t         _reserved2[128];
} sTcFrame;

/* ------------------------------------------------------------------------ */
/* Attributes                                                                */

typedef uint32_t eTcAttrType;
TC_VALUE(TcAttrTypeUnknown, 0)
TC_VALUE(TcAttrTypeCommand, 1)
TC_VALUE(TcAttrTypeString, 3)
TC_VALUE(TcAttrTypeEnum, 4)
TC_VALUE(TcAttrTypeUint32, 5)
TC_VALUE(TcAttrTypeFloat32, 6)

/* Attribute flag bits. */
typedef uint32_t eTcAttrFlags;
TC_VALUE(TcFlagRead, 1)
TC_VALUE(TcFlagWrite, 2)
TC_VALUE(TcFlagVolatile, 4)
TC_VALUE(TcFlagConst, 8)

typedef struct sTcAttrInfo {
    eTcAttrType type;
    uint32_t    flags;    /* eTcAttrFlags bits */
    const char* category; /* e.g. "/Controls/Gain/Auto"; owned by the library */
    const char* impact;   /* comma-separated category paths, or NULL */
} sTcAttrInfo;

/* ------------------------------------------------------------------------ */
/* Raw command for _Tc_Factory_Test_100 (maintenance tools only)             */

typedef struct sTcRawCommand {
    uint8_t     Flags;         /* merged into the command's flag byte */
    uint32_t    Command;       /* command code, sent as 16 bits */
    uint32_t    Acknowledge;   /* acknowledge code expected; 0: do not wait */
    const void* Payload;
    uint32_t    PayloadLength; /* bytes, also the command's length field */
    uint32_t    Extra[2];      /* handed on unchanged */
} sTcRawCommand;

/* Capacity the reply buffer of _Tc_Factory_Test_100 must have. */
#define TC_RAW_REPLY_SIZE 540u

/* ------------------------------------------------------------------------ */
/* Callbacks                                                                 */

typedef void (*TcLinkCallback)(void* context, eTcInterface interfaceType,
                               eTcLinkEvent event, uint32_t uniqueId);
typedef void (*TcFrameDoneCallback)(sTcFrame* frame);
typedef void (*TcCameraEventCallback)(void* context, hTcCamera camera,
                                      const sTcCameraEvent* events, uint32_t count);

/* ------------------------------------------------------------------------ */
/* Exports                                                                   */

/* Library */
TC_API void     TcVersion(uint32_t* major, uint32_t* minor);
TC_API eTcError TcInitialize(void);
TC_API eTcError TcInitializeNoDiscovery(void);
TC_API void     TcUnInitialize(void);
TC_API eTcError TcLinkCallbackRegister(TcLinkCallback callback, eTcLinkEvent event, void* context);
TC_API eTcError TcLinkCallbackUnRegister(TcLinkCallback callback, eTcLinkEvent event);

/* Camera list, open and close */
TC_API uint32_t TcCameraCount(void);
TC_API eTcError TcCameraInfo(uint32_t uniqueId, sTcCameraInfo* info);
TC_API uint32_t TcCameraList(sTcCameraInfo* list, uint32_t length, uint32_t* connected);
TC_API uint32_t TcCameraListUnreachable(sTcCameraInfo* list, uint32_t length, uint32_t* connected);
TC_API eTcError TcCameraInfoByAddr(uint32_t address, sTcCameraInfo* info, sTcIpSettings* ipSettings);
TC_API eTcError TcCameraOpen(uint32_t uniqueId, eTcAccess access, hTcCamera* camera);
TC_API eTcError TcCameraOpenByAddr(uint32_t address, eTcAccess access, hTcCamera* camera);
TC_API eTcError TcCameraClose(hTcCamera camera);
TC_API eTcError TcCameraEventCallbackRegister(hTcCamera camera, TcCameraEventCallback callback,
                                              void* context);
TC_API eTcError TcCameraEventCallbackUnRegister(hTcCamera camera, TcCameraEventCallback callback);

/* Attributes */
TC_API eTcError TcAttrList(hTcCamera camera, const char* const** list, uint32_t* length);
TC_API eTcError TcAttrExists(hTcCamera camera, const char* name);
TC_API eTcError TcAttrInfo(hTcCamera camera, const char* name, sTcAttrInfo* info);
TC_API eTcError TcAttrIsAvailable(hTcCamera camera, const char* name);
TC_API eTcError TcAttrIsValid(hTcCamera camera, const char* name);
TC_API eTcError TcAttrRangeEnum(hTcCamera camera, const char* name, char* buffer,
                                uint32_t bufferSize, uint32_t* size);
TC_API eTcError TcAttrRangeUint32(hTcCamera camera, const char* name, uint32_t* min, uint32_t* max);
TC_API eTcError TcAttrRangeFloat32(hTcCamera camera, const char* name, float* min, float* max);
TC_API eTcError TcCommandRun(hTcCamera camera, const char* name);
TC_API eTcError TcAttrStringGet(hTcCamera camera, const char* name, char* buffer,
                                uint32_t bufferSize, uint32_t* size);
TC_API eTcError TcAttrEnumGet(hTcCamera camera, const char* name, char* buffer,
                              uint32_t bufferSize, uint32_t* size);
TC_API eTcError TcAttrStringSet(hTcCamera camera, const char* name, const char* value);
TC_API eTcError TcAttrEnumSet(hTcCamera camera, const char* name, const char* value);
TC_API eTcError TcAttrUint32Get(hTcCamera camera, const char* name, uint32_t* value);
TC_API eTcError TcAttrUint32Set(hTcCamera camera, const char* name, uint32_t value);
TC_API eTcError TcAttrFloat32Get(hTcCamera camera, const char* name, float* value);
TC_API eTcError TcAttrFloat32Set(hTcCamera camera, const char* name, float value);

/*
 * Capture. A camera lost while capturing ends its capture and hands every
 * queued frame back at once with TcErrCancelled, so no wait outlives the
 * loss. TcCaptureAdjustPacketSize searches maximums of 1024 to 65535 bytes
 * and refuses others with TcErrBadParameter.
 */
TC_API eTcError TcCaptureStart(hTcCamera camera);
TC_API eTcError TcCaptureEnd(hTcCamera camera);
TC_API eTcError TcCaptureQuery(hTcCamera camera, uint32_t* isStarted);
TC_API eTcError TcCaptureQueueFrame(hTcCamera camera, sTcFrame* frame, TcFrameDoneCallback callback);
TC_API eTcError TcCaptureQueueClear(hTcCamera camera);
TC_API eTcError TcCaptureWaitForFrameDone(hTcCamera camera, sTcFrame* frame, uint32_t timeout);
TC_API eTcError TcCaptureAdjustPacketSize(hTcCamera camera, uint32_t maximumPacketSize);

/* IP configuration */
TC_API eTcError TcCameraIpSettingsGet(uint32_t uniqueId, sTcIpSettings* settings);
TC_API eTcError TcCameraIpSettingsChange(uint32_t uniqueId, const sTcIpSettings* settings);

/* Image utility: Bayer frame to three colour planes. Needs no initialisation. */
TC_API uint32_t TcUtilityColorInterpolate(const sTcFrame* frame, void* bufferRed, void* bufferGreen,
                                          void* bufferBlue, uint32_t pixelPadding,
                                          uint32_t linePadding);

/* Raw register and memory access, for maintenance tools. */
TC_API eTcError _Tc_Factory_Test_10(hTcCamera camera, uint32_t count, const uint32_t* addresses,
                                    uint32_t* values, uint32_t* done);
TC_API eTcError _Tc_Factory_Test_11(hTcCamera camera, uint32_t count, const uint32_t* addresses,
                                    const uint32_t* values, uint32_t* done);
TC_API eTcError _Tc_Factory_Test_12(hTcCamera camera, uint32_t address, uint32_t length,
                                    void* buffer);
TC_API eTcError _Tc_Factory_Test_13(hTcCamera camera, uint32_t address, uint32_t length,
                                    const void* buffer, uint32_t unused);
/* reply must hold TC_RAW_REPLY_SIZE bytes. */
TC_API eTcError _Tc_Factory_Test_100(hTcCamera camera, const sTcRawCommand* command,
                                     uint32_t* answerStatus, void* reply);

/* ------------------------------------------------------------------------ */
/* Ordinal table                                                             */

/*
 * The fixed ordinal of every export. ELF has no ordinals; the table keeps them
 * as part of the interface so tools and bindings can rely on them.
 * TC_EXPORT_TABLE(X) expands X(name, ordinal) once per exported name.
 */
#define TC_EXPORT_TABLE(X)                  \
    X(TcVersion, 1)                         \
    X(TcInitialize, 2)                      \
    X(TcUnInitialize, 3)                    \
    X(TcLinkCallbackRegister, 4)            \
    X(TcLinkCallbackUnRegister, 5)          \
    X(TcInitializeNoDiscovery, 6)           \
    X(TcCameraCount, 10)                    \
    X(TcCameraInfo, 20)                     \
    X(TcCameraList, 30)                     \
    X(TcCameraOpen, 40)                     \
    X(TcCameraClose, 50)                    \
    X(TcCameraListUnreachable, 60)          \
    X(TcCameraOpenByAddr, 70)               \
    X(TcCameraInfoByAddr, 80)               \
    X(TcCameraEventCallbackRegister, 85)    \
    X(TcCameraEventCallbackUnRegister, 90)  \
    X(TcAttrList, 110)                      \
    X(TcAttrExists, 120)                    \
    X(TcAttrInfo, 130)                      \
    X(TcAttrIsAvailable, 140)               \
    X(TcAttrRangeEnum, 160)                 \
    X(TcAttrRangeUint32, 170)               \
    X(TcAttrRangeFloat32, 180)              \
    X(TcCommandRun, 190)                    \
    X(TcAttrStringGet, 220)                 \
    X(TcAttrStringSet, 230)                 \
    X(TcAttrEnumGet, 240)                   \
    X(TcAttrEnumSet, 250)                   \
    X(TcAttrUint32Get, 260)                 \
    X(TcAttrUint32Set, 270)                 \
    X(TcAttrFloat32Get, 280)                \
    X(TcAttrFloat32Set, 290)                \
    X(TcAttrIsValid, 300)                   \
    X(TcCaptureStart, 400)                  \
    X(TcCaptureEnd, 410)                    \
    X(TcCaptureQuery, 420)                  \
    X(TcCaptureQueueFrame, 430)             \
    X(TcCaptureQueueClear, 440)             \
    X(TcCaptureWaitForFrameDone, 450)       \
    X(TcCaptureAdjustPacketSize, 460)       \
    X(TcUtilityColorInterpolate, 500)       \
    X(TcCameraIpSettingsGet, 600)           \
    X(TcCameraIpSettingsChange, 700)        \
    X(_Tc_Factory_Test_10, 1010)            \
    X(_Tc_Factory_Test_11, 1011)            \
    X(_Tc_Factory_Test_100, 1012)           \
    X(_Tc_Factory_Test_12, 1013)            \
    X(_Tc_Factory_Test_13, 1014)

/* TcOrdinal_<name> constants. */
#define TC_ORDINAL_CONSTANT(name, ordinal) TC_VALUE(TcOrdinal_##name, ordinal)
TC_EXPORT_TABLE(TC_ORDINAL_CONSTANT)
#undef TC_ORDINAL_CONSTANT

/* Number of exported names (46 entry points: two names are aliases). */
#define TC_EXPORT_COUNT 48

/* Major and minor version that TcVersion reports. */
#define TC_VERSION_MAJOR 1u
#define TC_VERSION_MINOR 21u

#ifdef __cplusplus
}
#endif

#endif /* TESSRA_H */
