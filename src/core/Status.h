// The library's status: what a fallible operation answers. Codes below 1000
// are the public eTcError codes under the same names; codes from 1000 up never
// leave the library (api/StatusFold.h folds them at the exports).
//
// A status is its own type so that it cannot be mistaken for a count, a
// register value or a wire code, and so that dropping one is a compile error:
// an operation whose result truly does not matter says so with Ignore().
#pragma once

#include <cstdint>

#include "tessra.h"

class [[nodiscard]] tTcStatus {
public:
    // Success.
    constexpr tTcStatus() = default;

    // The status a raw code stands for, where a code has to travel through
    // an integer (an event's value, a thread's exit code).
    static constexpr tTcStatus FromCode(uint32_t code) { return tTcStatus(code); }

    constexpr uint32_t Code() const { return code; }
    constexpr bool Ok() const { return code == 0; }
    constexpr bool Failed() const { return code != 0; }

    // Drops the status on purpose: the caller has nothing to do with it.
    constexpr void Ignore() const {}

    friend constexpr bool operator==(tTcStatus a, tTcStatus b) { return a.code == b.code; }
    friend constexpr bool operator!=(tTcStatus a, tTcStatus b) { return a.code != b.code; }

    // The public codes, with the names of eTcError.
    static const tTcStatus Success; // TcErrNone
    static const tTcStatus CameraFault;
    static const tTcStatus InternalFault;
    static const tTcStatus BadHandle;
    static const tTcStatus BadParameter;
    static const tTcStatus BadSequence;
    static const tTcStatus NotFound;
    static const tTcStatus AccessDenied;
    static const tTcStatus Unplugged;
    static const tTcStatus InvalidSetup;
    static const tTcStatus Resources;
    static const tTcStatus Bandwidth;
    static const tTcStatus QueueFull;
    static const tTcStatus BufferTooSmall;
    static const tTcStatus Cancelled;
    static const tTcStatus DataLost;
    static const tTcStatus DataMissing;
    static const tTcStatus Timeout;
    static const tTcStatus OutOfRange;
    static const tTcStatus WrongType;
    static const tTcStatus Forbidden;
    static const tTcStatus Unavailable;
    static const tTcStatus Firewall;

    // Internal codes.
    static const tTcStatus NotSupported;  // default body of a virtual operation
    static const tTcStatus AlreadyExists; // already exists, running or in use
    static const tTcStatus UnexpectedKind;
    static const tTcStatus NoMemory;
    static const tTcStatus SystemFailure;  // unexpected failure of a system call or wait
    static const tTcStatus Empty;          // nothing to take
    static const tTcStatus Length;         // a length is outside its limit
    static const tTcStatus Unreachable;    // the peer's port is unreachable
    static const tTcStatus Network;        // network layer unavailable
    static const tTcStatus Malformed;      // malformed packet; also end of an iteration
    static const tTcStatus NotOpen;        // the session or object is not open
    static const tTcStatus NothingAsked;   // a request that names nothing to do
    static const tTcStatus TooManyEntries; // the camera states more entries than there can be

private:
    explicit constexpr tTcStatus(uint32_t value) : code(value) {}

    uint32_t code = 0;
};

inline constexpr tTcStatus tTcStatus::Success{};
inline constexpr tTcStatus tTcStatus::CameraFault{TcErrCameraFault};
inline constexpr tTcStatus tTcStatus::InternalFault{TcErrInternalFault};
inline constexpr tTcStatus tTcStatus::BadHandle{TcErrBadHandle};
inline constexpr tTcStatus tTcStatus::BadParameter{TcErrBadParameter};
inline constexpr tTcStatus tTcStatus::BadSequence{TcErrBadSequence};
inline constexpr tTcStatus tTcStatus::NotFound{TcErrNotFound};
inline constexpr tTcStatus tTcStatus::AccessDenied{TcErrAccessDenied};
inline constexpr tTcStatus tTcStatus::Unplugged{TcErrUnplugged};
inline constexpr tTcStatus tTcStatus::InvalidSetup{TcErrInvalidSetup};
inline constexpr tTcStatus tTcStatus::Resources{TcErrResources};
inline constexpr tTcStatus tTcStatus::Bandwidth{TcErrBandwidth};
inline constexpr tTcStatus tTcStatus::QueueFull{TcErrQueueFull};
inline constexpr tTcStatus tTcStatus::BufferTooSmall{TcErrBufferTooSmall};
inline constexpr tTcStatus tTcStatus::Cancelled{TcErrCancelled};
inline constexpr tTcStatus tTcStatus::DataLost{TcErrDataLost};
inline constexpr tTcStatus tTcStatus::DataMissing{TcErrDataMissing};
inline constexpr tTcStatus tTcStatus::Timeout{TcErrTimeout};
inline constexpr tTcStatus tTcStatus::OutOfRange{TcErrOutOfRange};
inline constexpr tTcStatus tTcStatus::WrongType{TcErrWrongType};
inline constexpr tTcStatus tTcStatus::Forbidden{TcErrForbidden};
inline constexpr tTcStatus tTcStatus::Unavailable{TcErrUnavailable};
inline constexpr tTcStatus tTcStatus::Firewall{TcErrFirewall};

inline constexpr tTcStatus tTcStatus::NotSupported{1000};
inline constexpr tTcStatus tTcStatus::AlreadyExists{1001};
inline constexpr tTcStatus tTcStatus::UnexpectedKind{1002};
inline constexpr tTcStatus tTcStatus::NoMemory{1003};
inline constexpr tTcStatus tTcStatus::SystemFailure{1004};
inline constexpr tTcStatus tTcStatus::Empty{1006};
inline constexpr tTcStatus tTcStatus::Length{1007};
inline constexpr tTcStatus tTcStatus::Unreachable{1008};
inline constexpr tTcStatus tTcStatus::Network{1009};
inline constexpr tTcStatus tTcStatus::Malformed{1010};
inline constexpr tTcStatus tTcStatus::NotOpen{1011};
inline constexpr tTcStatus tTcStatus::NothingAsked{1012};
// Shares its code with NotOpen: both reach applications as an internal fault.
inline constexpr tTcStatus tTcStatus::TooManyEntries{1011};

// The first code that never leaves the library.
inline constexpr uint32_t TcFirstInternalCode = 1000;
