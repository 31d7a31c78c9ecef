// What every tessra command shares: the library for the length of a
// command, status texts and failures, finding and opening a camera.
#pragma once

#include <cstdio>
#include <string>

#include "Arguments.h"
#include "Interrupt.h"
#include "tessra.h"

namespace cli {

// Initialises the library for the length of a command; without discovery
// cameras are reached by address only.
class Library {
public:
    explicit Library(bool discovery = true);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    eTcError Status() const { return status; }

private:
    eTcError status;
};

// The public status's text, as the library documents it.
const char* StatusText(eTcError status);

// "tessra: WHAT: TEXT (status N)" on standard error; returns the exit code 1.
int Fail(const std::string& what, eTcError status);

// The unique id of CAMERA: a number, or the serial text or display name of
// a camera discovery reports within a few seconds. An IPv4 address is not
// resolved here (see OpenCamera).
eTcError ResolveCamera(const std::string& camera, uint32_t& uniqueId);

// The identity and IP configuration of CAMERA (any form) without opening
// it: by address, or through its unique id once discovery reports it.
eTcError DescribeCamera(const std::string& camera, sTcCameraInfo& info, sTcIpSettings& settings);

// Whether discovery sees the camera only from another subnet, where it
// cannot be opened (TcCameraListUnreachable).
bool SeenOnlyByBroadcast(uint32_t uniqueId);

// An open camera, closed when it goes. CAMERA is a unique id (decimal or
// 0x-hex), an IPv4 address (opened by address), a serial text or a display
// name; ids, serials and names wait a few seconds for discovery to see it.
class OpenCamera {
public:
    OpenCamera() = default;
    ~OpenCamera();
    OpenCamera(const OpenCamera&) = delete;
    OpenCamera& operator=(const OpenCamera&) = delete;

    eTcError Open(const std::string& camera, eTcAccess access);
    hTcCamera Handle() const { return handle; }

private:
    hTcCamera handle = nullptr;
};

// Says on standard error how to find the cameras, after CAMERA was not
// found or did not answer.
void HintAtList(const std::string& camera, eTcError status);

// Says on standard error why CAMERA refused control: another host holds it,
// or it answered from another subnet, where no host can take it.
void HintAtRefusedControl(const std::string& camera);

// Runs body(handle) with the library started and CAMERA open, reporting a
// failure on the way; the camera is closed and the library stopped after.
template <class Body>
int WithCamera(const std::string& camera, const CameraOptions& options, Body&& body)
{
    Library library(options.discovery);
    if (library.Status() != TcErrNone)
        return Fail("initialising the library", library.Status());
    OpenCamera opened;
    if (eTcError status = opened.Open(camera, options.access); status != TcErrNone) {
        if (Interrupted()) {
            std::fprintf(stderr, "tessra: interrupted\n");
            return kInterruptedExit;
        }
        const char* how = options.access == TcAccessMaster ? " with control" : " to monitor";
        const int result = Fail("opening camera " + camera + how, status);
        HintAtList(camera, status);
        if (status == TcErrAccessDenied && options.access == TcAccessMaster)
            HintAtRefusedControl(camera);
        return result;
    }
    return body(opened.Handle());
}

// Runs body(info, settings) with the library started and CAMERA described
// (DescribeCamera, the camera not opened); a failure is reported as `what`
// CAMERA.
template <class Body>
int WithDescription(const std::string& camera, const CameraOptions& options, const char* what,
                    Body&& body)
{
    Library library(options.discovery);
    if (library.Status() != TcErrNone)
        return Fail("initialising the library", library.Status());
    sTcCameraInfo info{};
    sTcIpSettings settings{};
    if (eTcError status = DescribeCamera(camera, info, settings); status != TcErrNone) {
        const int result = Fail(std::string(what) + camera, status);
        HintAtList(camera, status);
        return result;
    }
    return body(info, settings);
}

} // namespace cli
