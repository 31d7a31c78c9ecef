// Arguments every export checks before it reaches a camera: null pointers
// and IP settings a camera must never be given.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <vector>

#include "FakeCamera.h"
#include "tessra.h"

namespace {

// Runs a table of calls, each with a needed pointer left null, through the library in two states,
// and checks which error wins. Before initialisation the order of calls is at fault and
// TcErrBadSequence must come back; with the library up and a live handle the same rows must give
// TcErrBadParameter. Further tests pin the neighbouring cases: a null buffer of size 0 still
// reports the size, and unusable stored IP settings are refused before the camera is looked up.
// The name in a row goes into the failure message, since one loop covers the whole table.
struct PointerCase {
    const char* name;
    std::function<eTcError(hTcCamera)> call;
};

// Empty because only the address counts: it gives the tests a callback that is not null and has
// the right signature.
void IgnoreLink(void*, eTcInterface, eTcLinkEvent, uint32_t)
{
}
void IgnoreEvents(void*, hTcCamera, const sTcCameraEvent*, uint32_t)
{
}

// Each export with one pointer it needs left null.
std::vector<PointerCase> NullPointerCases()
{
    // Static, so the lambdas can use these without capturing them and the pointers stay valid
    // after this function has returned.
    static uint32_t value, other, addresses[1] = {0x0A00};
    static sTcRawCommand command{};
    static uint8_t reply[TC_RAW_REPLY_SIZE];
    // Rows whose export takes no handle ignore the argument and pass id 1 or the loopback address
    // instead. With a null pointer in the call, neither has to belong to a real camera.
    return {
        {"TcCameraInfo", [](hTcCamera) { return TcCameraInfo(1, nullptr); }},
        {"TcCameraInfoByAddr",
         [](hTcCamera) { return TcCameraInfoByAddr(inet_addr("127.0.0.1"), nullptr, nullptr); }},
        {"TcCameraOpen", [](hTcCamera) { return TcCameraOpen(1, TcAccessMaster, nullptr); }},
        {"TcCameraOpenByAddr",
         [](hTcCamera) {
             return TcCameraOpenByAddr(inet_addr("127.0.0.1"), TcAccessMaster, nullptr);
         }},
        {"TcCameraIpSettingsGet", [](hTcCamera) { return TcCameraIpSettingsGet(1, nullptr); }},
        {"TcCameraIpSettingsChange",
         [](hTcCamera) { return TcCameraIpSettingsChange(1, nullptr); }},
        {"TcLinkCallbackRegister",
         [](hTcCamera) { return TcLinkCallbackRegister(nullptr, TcLinkAdd, nullptr); }},
        {"TcLinkCallbackUnRegister",
         [](hTcCamera) { return TcLinkCallbackUnRegister(nullptr, TcLinkAdd); }},
        {"TcCameraEventCallbackRegister",
         [](hTcCamera c) { return TcCameraEventCallbackRegister(c, nullptr, nullptr); }},
        {"TcCameraEventCallbackUnRegister",
         [](hTcCamera c) { return TcCameraEventCallbackUnRegister(c, nullptr); }},
        {"TcAttrList", [](hTcCamera c) { return TcAttrList(c, nullptr, &value); }},
        {"TcAttrExists", [](hTcCamera c) { return TcAttrExists(c, nullptr); }},
        {"TcAttrInfo", [](hTcCamera c) { return TcAttrInfo(c, "Known", nullptr); }},
        {"TcAttrIsAvailable", [](hTcCamera c) { return TcAttrIsAvailable(c, nullptr); }},
        {"TcAttrRangeUint32",
         [](hTcCamera c) { return TcAttrRangeUint32(c, "Known", &value, nullptr); }},
        {"TcAttrRangeEnum",
         [](hTcCamera c) { return TcAttrRangeEnum(c, "PixelFormat", nullptr, 16, nullptr); }},
        {"TcAttrStringGet",
         [](hTcCamera c) { return TcAttrStringGet(c, "Known", nullptr, 16, nullptr); }},
        {"TcAttrEnumSet", [](hTcCamera c) { return TcAttrEnumSet(c, "Known", nullptr); }},
        {"TcAttrUint32Get", [](hTcCamera c) { return TcAttrUint32Get(c, "Width", nullptr); }},
        {"TcAttrFloat32Get", [](hTcCamera c) { return TcAttrFloat32Get(c, nullptr, nullptr); }},
        {"TcCommandRun", [](hTcCamera c) { return TcCommandRun(c, nullptr); }},
        {"TcCaptureQuery", [](hTcCamera c) { return TcCaptureQuery(c, nullptr); }},
        {"TcCaptureQueueFrame",
         [](hTcCamera c) { return TcCaptureQueueFrame(c, nullptr, nullptr); }},
        {"TcCaptureWaitForFrameDone",
         [](hTcCamera c) { return TcCaptureWaitForFrameDone(c, nullptr, 10); }},
        {"_Tc_Factory_Test_10",
         [](hTcCamera c) { return _Tc_Factory_Test_10(c, 1, addresses, nullptr, nullptr); }},
        {"_Tc_Factory_Test_11",
         [](hTcCamera c) { return _Tc_Factory_Test_11(c, 1, nullptr, &other, nullptr); }},
        {"_Tc_Factory_Test_12", [](hTcCamera c) { return _Tc_Factory_Test_12(c, 0, 4, nullptr); }},
        {"_Tc_Factory_Test_100 command",
         [](hTcCamera c) { return _Tc_Factory_Test_100(c, nullptr, nullptr, reply); }},
        {"_Tc_Factory_Test_100 reply",
         [](hTcCamera c) { return _Tc_Factory_Test_100(c, &command, nullptr, nullptr); }},
        {"_Tc_Factory_Test_100 payload",
         [](hTcCamera c) {
             // A null payload is wrong only when a length is announced, here 4 bytes. The shared
             // zeroed command has PayloadLength 0, so the reply row above can pass a null payload
             // and still fail for its reply alone.
             sTcRawCommand withoutPayload{};
             withoutPayload.Command = 0x80;
             withoutPayload.PayloadLength = 4;
             return _Tc_Factory_Test_100(c, &withoutPayload, nullptr, reply);
         }},
    };
}

// The fake camera is a member, so it is built before SetUp and destroyed after TearDown: it
// outlives the library's whole run. If initialisation fails, the ASSERT in SetUp keeps the test
// body from running.
class ReadyLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TcInitializeNoDiscovery(), TcErrNone); }
    void TearDown() override { TcUnInitialize(); }
    FakeCamera camera{0x123456};
};

sTcIpSettings StoredSettings(const char* address, const char* mask)
{
    sTcIpSettings settings{};
    settings.Mode = 1;
    settings.StoredAddress = inet_addr(address);
    settings.StoredSubnet = inet_addr(mask);
    settings.StoredGateway = 0;
    return settings;
}

} // namespace

// A plain TEST without the fixture, so nothing has initialised the library here.
TEST(ExportArguments, NullPointersBeforeInitialisationGiveBadSequence)
{
    // The handle is an invented number that points to no object; the calls have to return before
    // they would use it.
    for (auto& [name, call] : NullPointerCases())
        EXPECT_EQ(call(reinterpret_cast<hTcCamera>(uintptr_t{0x5eed})), TcErrBadSequence) << name;
    TcVersion(nullptr, nullptr); // nothing to write to: nothing written
}

TEST_F(ReadyLibrary, NullPointersGiveBadParameterAndNothingIsStored)
{
    // A live handle rules out a bad handle as the reason for the error, leaving the null pointer.
    hTcCamera handle = camera.Register();
    ASSERT_NE(handle, nullptr);
    for (auto& [name, call] : NullPointerCases())
        EXPECT_EQ(call(handle), TcErrBadParameter) << name;
    // Nothing was registered: a real callback unregisters as "not found".
    EXPECT_EQ(TcLinkCallbackUnRegister(&IgnoreLink, TcLinkAdd), TcErrNotFound);
    // The context is null here and the registration still succeeds: only the callback pointer is
    // required.
    EXPECT_EQ(TcCameraEventCallbackRegister(handle, &IgnoreEvents, nullptr), TcErrNone);
    EXPECT_EQ(TcCameraEventCallbackUnRegister(handle, &IgnoreEvents), TcErrNone);
}

// The return code alone cannot tell a size query from a plain refusal, as both give
// TcErrBadParameter. What differs is that the size is written.
TEST_F(ReadyLibrary, SizeOnlyQueriesNeedNoBuffer)
{
    hTcCamera handle = camera.Register();
    uint32_t size = 0;
    EXPECT_EQ(TcAttrStringGet(handle, "Known", nullptr, 0, &size), TcErrBadParameter);
    EXPECT_EQ(size, 10u);
    // Cleared so that the 10 left by the first query cannot be mistaken for an answer to the
    // second.
    size = 0;
    EXPECT_EQ(TcAttrRangeEnum(handle, "PixelFormat", nullptr, 0, &size), TcErrBadParameter);
    EXPECT_EQ(size, 12u);
}

// The id asked for, 0x7FFFFF, is not the fixture camera's 0x123456, so even good settings end in
// an error. Which error it is shows how far the call got: TcErrBadParameter means the settings
// were refused, TcErrNotFound that they passed and the lookup failed.
TEST_F(ReadyLibrary, StoredIpSettingsACameraCouldNotUseAreRefusedBeforeAnyLookup)
{
    struct Case {
        const char* address;
        const char* mask;
        eTcError expected; // 6: accepted, then the unknown camera is not found
    } cases[] = {
        {"192.168.1.20", "255.255.255.0", TcErrNotFound},
        {"10.1.2.3", "255.0.0.0", TcErrNotFound},
        {"192.168.1.20", "255.255.255.255", TcErrNotFound},
        {"192.168.1.20", "255.0.255.0", TcErrBadParameter}, // not contiguous
        {"192.168.1.20", "0.255.255.255", TcErrBadParameter},
        {"0.0.0.0", "255.255.255.0", TcErrBadParameter},
        {"127.0.0.5", "255.0.0.0", TcErrBadParameter},
        {"224.1.2.3", "255.255.255.0", TcErrBadParameter},
        {"239.255.0.1", "255.255.0.0", TcErrBadParameter},
        {"192.168.1.255", "255.255.255.0", TcErrBadParameter}, // the subnet's broadcast
        {"255.255.255.255", "255.255.0.0", TcErrBadParameter},
    };
    for (const Case& c : cases) {
        sTcIpSettings settings = StoredSettings(c.address, c.mask);
        EXPECT_EQ(TcCameraIpSettingsChange(0x7FFFFF, &settings), c.expected)
            << c.address << "/" << c.mask;
    }
    // Without the stored-address mode the stored fields are the camera's business.
    sTcIpSettings dhcp = StoredSettings("0.0.0.0", "255.0.255.0");
    // With Mode 1 both the zero address and the gapped mask would be refused, as in the table.
    // TcErrNotFound therefore shows that neither was checked.
    dhcp.Mode = 2;
    EXPECT_EQ(TcCameraIpSettingsChange(0x7FFFFF, &dhcp), TcErrNotFound);
}
