// What every export does before it reaches a camera: readiness, handle
// lookup, special results and limits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "FakeCamera.h"
#include "tessra.h"

namespace {

// Not obtained from any registration or open, and not null, so a call that gets as far as the
// handle lookup has to refuse it. It is passed as a value and not dereferenced here.
hTcCamera const kBogus = reinterpret_cast<hTcCamera>(uintptr_t{0x5eed});

// A per-camera export of each family, called on the given handle.
std::vector<std::pair<const char*, std::function<eTcError(hTcCamera)>>> PerCameraCalls()
{
    // Static because the lambdas use these after this function has returned; automatic variables
    // would be gone by then. The calls share the buffers, which is enough while the tests compare
    // return codes alone.
    static uint32_t value;
    static sTcFrame frame;
    static char text[16];
    return {
        {"TcAttrUint32Get", [](hTcCamera c) { return TcAttrUint32Get(c, "Width", &value); }},
        {"TcAttrEnumGet",
         [](hTcCamera c) { return TcAttrEnumGet(c, "PixelFormat", text, 16, nullptr); }},
        {"TcCommandRun", [](hTcCamera c) { return TcCommandRun(c, "AcquisitionStart"); }},
        {"TcCaptureStart", [](hTcCamera c) { return TcCaptureStart(c); }},
        {"TcCaptureWaitForFrameDone",
         [](hTcCamera c) { return TcCaptureWaitForFrameDone(c, &frame, 10); }},
        {"_Tc_Factory_Test_12", [](hTcCamera c) { return _Tc_Factory_Test_12(c, 0, 4, text); }},
        {"TcCameraEventCallbackUnRegister",
         [](hTcCamera c) { return TcCameraEventCallbackUnRegister(c, nullptr); }},
        {"TcCameraClose", [](hTcCamera c) { return TcCameraClose(c); }},
    };
}

void IgnoreLink(void*, eTcInterface, eTcLinkEvent, uint32_t)
{
}

class Initialised : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TcInitializeNoDiscovery(), TcErrNone); }
    void TearDown() override { TcUnInitialize(); }
    // gtest runs TearDown before it destroys the fixture, so this object is still alive when
    // TcUnInitialize closes cameras that a test left registered.
    FakeCamera camera{0x123456};
};

} // namespace

TEST(Library, BeforeInitialisationOnlyTheFreeCallsWork)
{
    uint32_t major = 0, minor = 0;
    TcVersion(&major, &minor);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 21u);
    EXPECT_EQ(TcCameraCount(), 0u);
    sTcCameraInfo list[2];
    EXPECT_EQ(TcCameraList(list, 2, nullptr), 0u);
    hTcCamera opened = kBogus;
    EXPECT_EQ(TcCameraOpen(1, TcAccessMaster, &opened), TcErrBadSequence);
    EXPECT_EQ(TcLinkCallbackRegister(&IgnoreLink, TcLinkAdd, nullptr), TcErrBadSequence);
    // The same calls on the same handle give TcErrBadHandle once the library is initialised, so
    // this also shows that readiness is judged before the handle.
    for (auto& [name, call] : PerCameraCalls())
        EXPECT_EQ(call(kBogus), TcErrBadSequence) << name;
}

TEST(Library, SecondInitialiseFailsUntilUnInitialise)
{
    ASSERT_EQ(TcInitialize(), TcErrNone);
    EXPECT_EQ(TcInitialize(), TcErrInternalFault);
    EXPECT_EQ(TcInitializeNoDiscovery(), TcErrInternalFault);
    EXPECT_EQ(TcCameraCount(), 0u); // the first one is still in force
    TcUnInitialize();
    TcUnInitialize(); // harmless
    hTcCamera opened = nullptr;
    EXPECT_EQ(TcCameraOpen(1, TcAccessMaster, &opened), TcErrBadSequence);
    ASSERT_EQ(TcInitialize(), TcErrNone);
    TcUnInitialize();
}

TEST_F(Initialised, UnknownHandleGivesBadHandle)
{
    for (auto& [name, call] : PerCameraCalls())
        EXPECT_EQ(call(kBogus), TcErrBadHandle) << name;
    EXPECT_EQ(TcAttrExists(kBogus, "Known"), TcErrBadHandle);
}

TEST_F(Initialised, LinkCallbacksRegisterOncePerEventKind)
{
    EXPECT_EQ(TcLinkCallbackUnRegister(&IgnoreLink, TcLinkAdd), TcErrNotFound);
    // The context is no part of a registration's identity: registering the same function again
    // with another context succeeds but adds no second entry.
    EXPECT_EQ(TcLinkCallbackRegister(&IgnoreLink, TcLinkAdd, nullptr), TcErrNone);
    EXPECT_EQ(TcLinkCallbackRegister(&IgnoreLink, TcLinkAdd, this), TcErrNone);
    // Any kind other than remove and loader is an add registration.
    EXPECT_EQ(TcLinkCallbackRegister(&IgnoreLink, 7, nullptr), TcErrNone);
    EXPECT_EQ(TcLinkCallbackUnRegister(&IgnoreLink, TcLinkRemove), TcErrNotFound);
    // Three registrations went in, under the kinds add, add and 7. Kind 9 counts as add as well,
    // and this one removal empties the list, so the next attempt finds nothing. The remove kind is
    // kept apart, hence the miss above.
    EXPECT_EQ(TcLinkCallbackUnRegister(&IgnoreLink, 9), TcErrNone);
    EXPECT_EQ(TcLinkCallbackUnRegister(&IgnoreLink, TcLinkAdd), TcErrNotFound);
}

TEST_F(Initialised, AttrExistsAnswersUnfolded)
{
    hTcCamera handle = camera.Register();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(TcAttrExists(handle, "Known"), TcErrNone);
    EXPECT_EQ(TcAttrExists(handle, "Unknown"), TcErrNotFound);
    // An operation the camera does not offer is "not available".
    EXPECT_EQ(TcCommandRun(handle, "Known"), TcErrUnavailable);
}

TEST_F(Initialised, StringGetCutsAndAlwaysTerminates)
{
    hTcCamera handle = camera.Register();
    using Get = eTcError (*)(hTcCamera, const char*, char*, uint32_t, uint32_t*);
    // Both names must behave alike, since they share one entry point; the fake answers them
    // through AttrEnumGet with the ten characters of "HelloWorld".
    for (Get get : {&TcAttrStringGet, &TcAttrEnumGet}) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        uint32_t size = 0;
        // The limit counts the terminator: 5 leaves room for four characters, "Hell", and 8 for
        // seven, "HelloWo". The reported size is the full length of 10 without the terminator,
        // however much was copied.
        EXPECT_EQ(get(handle, "Known", buffer, 5, &size), TcErrNone);
        EXPECT_STREQ(buffer, "Hell");
        EXPECT_EQ(size, 10u);
        EXPECT_EQ(get(handle, "Known", buffer, 8, nullptr), TcErrNone);
        EXPECT_STREQ(buffer, "HelloWo");
        // Reset first, so that the 10 has to come from the refused call, which reports the length
        // even though it has no room for a terminator.
        size = 0;
        EXPECT_EQ(get(handle, "Known", buffer, 0, &size), TcErrBadParameter);
        EXPECT_EQ(size, 10u);
    }
}

TEST_F(Initialised, RangeEnumCopiesAllOrNothing)
{
    hTcCamera handle = camera.Register();
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t size = 0;
    // "Mono8,Mono16" is 12 characters: 12 bytes leave no room for the end.
    EXPECT_EQ(TcAttrRangeEnum(handle, "PixelFormat", buffer, 12, &size), TcErrBadParameter);
    // The length is reported on refusal too, so a caller can retry with size + 1, here 13 bytes.
    // The untouched '#' shows that copying had not begun.
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(TcAttrRangeEnum(handle, "PixelFormat", buffer, 13, &size), TcErrNone);
    EXPECT_STREQ(buffer, "Mono8,Mono16");
    EXPECT_EQ(TcCameraClose(handle), TcErrNone); // no delay afterwards
}

TEST_F(Initialised, WaitingForAFrameThatIsNotQueuedSucceeds)
{
    hTcCamera handle = camera.Register();
    sTcFrame frame{};
    // The fake answers NotFound for a frame outside its queue, and the export reports that as
    // success: such a frame has nothing left to wait for. Both limits return at once, including 0,
    // which would wait without end for a queued frame.
    EXPECT_EQ(TcCaptureWaitForFrameDone(handle, &frame, 0), TcErrNone);
    EXPECT_EQ(TcCaptureWaitForFrameDone(handle, &frame, 0xFFFFFFFFu), TcErrNone);
}

TEST_F(Initialised, RawAccessLimitsAreCheckedBeforeSending)
{
    hTcCamera handle = camera.Register();
    // The arrays are longer than the lengths and counts tried on them, so a limit that failed to
    // hold would show as a wrong code and not as an overrun.
    uint8_t buffer[600];
    uint32_t addresses[140] = {};
    uint32_t values[140] = {};
    EXPECT_EQ(_Tc_Factory_Test_12(handle, 0, 533, buffer), TcErrInternalFault);
    EXPECT_EQ(_Tc_Factory_Test_13(handle, 0, 533, buffer, 0), TcErrInternalFault);
    // Still zero: 533 was turned down before ReadMemory was reached, while 532 goes through as one
    // read.
    EXPECT_EQ(camera.memoryReads.load(), 0);
    EXPECT_EQ(_Tc_Factory_Test_12(handle, 0, 532, buffer), TcErrNone);
    EXPECT_EQ(camera.memoryReads.load(), 1);

    EXPECT_EQ(_Tc_Factory_Test_10(handle, 0, addresses, values, nullptr), TcErrBadParameter);
    EXPECT_EQ(_Tc_Factory_Test_10(handle, 136, addresses, values, nullptr), TcErrBadParameter);
    EXPECT_EQ(_Tc_Factory_Test_11(handle, 68, addresses, values, nullptr), TcErrBadParameter);
    sTcRawCommand command{};
    command.PayloadLength = 541;
    uint8_t reply[TC_RAW_REPLY_SIZE];
    EXPECT_EQ(_Tc_Factory_Test_100(handle, &command, nullptr, reply), TcErrBadParameter);
}

namespace {

void IgnoreEvents(void*, hTcCamera, const sTcCameraEvent*, uint32_t)
{
}

} // namespace

TEST_F(Initialised, CameraEventCallbacksRegisterPerCamera)
{
    hTcCamera handle = camera.Register();
    EXPECT_EQ(TcCameraEventCallbackUnRegister(handle, &IgnoreEvents), TcErrNotFound); // no list yet
    EXPECT_EQ(TcCameraEventCallbackRegister(handle, &IgnoreEvents, nullptr), TcErrNone);
    EXPECT_EQ(TcCameraEventCallbackRegister(handle, &IgnoreEvents, this), TcErrNone); // kept once
    EXPECT_EQ(TcCameraEventCallbackUnRegister(handle, &IgnoreEvents), TcErrNone);
    EXPECT_EQ(TcCameraEventCallbackUnRegister(handle, &IgnoreEvents), TcErrNotFound); // list gone
}
