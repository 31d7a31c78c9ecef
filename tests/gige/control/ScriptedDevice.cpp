/*
 * Receives datagrams on a UDP socket in a thread of its own, records them and sends back whatever
 * the current responder returns. The constructor binds the socket and starts the thread, and the
 * destructor stops it. The mutex guards the responder and the record, which the thread shares with
 * the test. The static helpers build and read big-endian datagrams and need no device.
 */
#include "ScriptedDevice.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedDevice::ScriptedDevice(uint16_t port, const char* ip)
{
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(ip);
    address.sin_port = htons(port);
    // Another device may take the same port on another address.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    // Reads back the bound address, so that Address() gives the real port when port 0 was asked
    // for.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Started last, because Serve uses the socket at once.
    thread = std::thread([this] { Serve(); });
}

ScriptedDevice::~ScriptedDevice()
{
    stopping = true;
    // Serve notices the flag within one 20 ms poll or after the datagram in hand. The socket is
    // closed only after the join, while nobody polls it.
    thread.join();
    close(fd);
}

void ScriptedDevice::SetResponder(Responder newResponder)
{
    std::lock_guard guard(mutex);
    responder = std::move(newResponder);
}

std::vector<tBytes> ScriptedDevice::Received()
{
    std::lock_guard guard(mutex);
    return received;
}

size_t ScriptedDevice::ReceivedCount()
{
    std::lock_guard guard(mutex);
    return received.size();
}

bool ScriptedDevice::WaitForCount(size_t count, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The count is checked before the clock, so datagrams already there satisfy even a timeout of
    // 0.
    while (ReceivedCount() < count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ScriptedDevice::Send(const sockaddr_in& to, const tBytes& datagram)
{
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

sockaddr_in ScriptedDevice::Loopback(uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endpoint.sin_port = htons(port);
    return endpoint;
}

void ScriptedDevice::Serve()
{
    while (!stopping) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0)
            continue;
        uint8_t buffer[2048];
        sockaddr_in source{};
        socklen_t length = sizeof source;
        ssize_t size =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &length);
        if (size <= 0)
            continue;
        tBytes command(buffer, buffer + size);
        Responder respond;
        {
            // The command is recorded before it is answered, so a test that has the answer also
            // finds the command. The responder is copied and called outside the lock, which lets
            // it call the device's own methods.
            std::lock_guard guard(mutex);
            received.push_back(command);
            respond = responder;
        }
        std::optional<tBytes> answer;
        if (respond)
            answer = respond(command);
        if (answer)
            sendto(fd, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&source),
                   length);
    }
}

tBytes ScriptedDevice::Ack(uint16_t status, uint16_t answer, uint16_t ackId, const tBytes& payload)
{
    // Appended byte by byte into reserved room: inserting a range into a
    // short vector trips g++ 12's -Warray-bounds and -Wnull-dereference on
    // the copy it inlines.
    tBytes datagram;
    // The header is four 16-bit fields, high byte first; a 4-byte payload gives a length field of
    // 00 04 and 12 bytes in all.
    datagram.reserve(8 + payload.size());
    for (uint16_t field : {status, answer, uint16_t(payload.size()), ackId}) {
        datagram.push_back(uint8_t(field >> 8));
        datagram.push_back(uint8_t(field));
    }
    for (uint8_t byte : payload)
        datagram.push_back(byte);
    return datagram;
}

// The caller must make sure that at + 3 is inside the bytes.
uint32_t ScriptedDevice::Word(const tBytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
           uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Writes the highest byte first: 1360 becomes 00 00 05 50.
tBytes ScriptedDevice::Words(std::initializer_list<uint32_t> values)
{
    tBytes bytes;
    for (uint32_t value : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(value >> shift));
    return bytes;
}
