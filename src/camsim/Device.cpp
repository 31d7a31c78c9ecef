/*
 * Runs the simulated camera on a real network interface: it carries GVCP datagrams to and from the
 * CameraModel, and renders, paces and sends the image stream. The control thread polls the
 * sockets, hands commands to the model and sends answers and events, while the stream thread turns
 * acquisition state into frames, resends and test packets. The two meet under mutex_, which guards
 * the model, the fault settings and the queues that the hooks fill from inside model calls.
 * Sending and rendering are mostly done with the lock released, on copies taken under it. start()
 * must build the model, apply the start-up faults and open the sockets before it launches the
 * threads, and stop() joins them before closing any descriptor.
 */
#include "Device.h"

#include "Bytes.h"
#include "GvspCodec.h"
#include "ImageSource.h"
#include "Maker.h"
#include "Registers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace camsim {

namespace {
// Frames kept for resends, in a ring indexed by block id modulo 16. Block 17 overwrites block 1,
// so at 25 frames per second a host has about 0.64 s to ask for a missing packet.
constexpr std::size_t kHistoryBlocks = 16;
// Upper bound of one sendmmsg call. Resend requests are looked at between batches, so a larger
// value also makes them wait longer during a frame.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kIpUdpHeaders = 28;
// Packets due this soon go now, in one call: a wake-up per packet would cost
// more than a line-rate stream leaves between them.
constexpr std::uint64_t kPaceSlackNs = 100'000;

// Takes address and port in host byte order, as Peer and StreamSetup hold them here, and converts
// both to network order. Converting before the call would swap them twice.
sockaddr_in makeAddress(std::uint32_t ip, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

// Returns a bound, non-blocking descriptor that the caller owns, or -1 with `error` set and
// nothing left open. Port 0 lets the kernel pick a free port, as the message and stream sockets
// do.
int udpSocket(const std::string& interface, std::uint16_t port, std::string& error)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Bound to the interface: broadcasts reach us and leave through it even
    // without a route.
    if (!interface.empty() && ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interface.c_str(),
                                           static_cast<socklen_t>(interface.size())) != 0) {
        // The text is built before close(), which may overwrite errno.
        error = "bind to " + interface + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    const sockaddr_in a = makeAddress(INADDR_ANY, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        error = "bind port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Milliseconds since `epoch`. The model's heartbeat, the delayed answers, the event retries and
// the loader announcements are all timed on this scale, so their values can be compared directly.
std::uint64_t steadyMs(std::chrono::steady_clock::time_point epoch)
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - epoch)
                                          .count());
}

// Reads the same clock that sleepUntil() sleeps on, so a due time computed from this value can be
// passed to it unchanged.
std::uint64_t monotonicNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000 +
           static_cast<std::uint64_t>(t.tv_nsec);
}

// True with probability `ratio`. Zero or less returns before a number is drawn, and a ratio of 1
// hits because the draw lies below 1.0.
bool chance(double ratio)
{
    if (ratio <= 0)
        return false;
    // One generator per thread, so no lock is needed around a draw.
    thread_local std::mt19937 rng{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < ratio;
}
} // namespace

Device::Device(DeviceConfig config) : config_(std::move(config))
{
}

Device::~Device()
{
    // A std::thread that is still joinable when destroyed ends the process, so the threads must be
    // joined here if the owner has not called stop().
    stop();
}

// Fills identity_ with the interface's address, netmask and MAC. A missing IPv4 address is an
// error. A missing hardware address is not, because the maker's prefix is then written into the
// MAC anyway.
bool Device::readInterface(std::string& error)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        error = std::string("getifaddrs: ") + std::strerror(errno);
        return false;
    }
    MacAddress hw;
    bool haveIp = false, haveHw = false;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // getifaddrs lists one entry per address family, so the same interface name turns up
        // several times, and an entry may carry no address at all.
        if (i->ifa_addr == nullptr || config_.interface != i->ifa_name)
            continue;
        // The first IPv4 address wins; further addresses on the same interface are ignored.
        if (i->ifa_addr->sa_family == AF_INET && !haveIp) {
            identity_.ip =
                ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            identity_.netmask =
                ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
            haveIp = true;
        } else if (i->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            // Other link types have hardware addresses of another length, and just six bytes fit a
            // MAC.
            if (ll->sll_halen == 6) {
                std::memcpy(hw.bytes.data(), ll->sll_addr, 6);
                haveHw = true;
            }
        }
    }
    ::freeifaddrs(list);
    if (!haveIp) {
        error = "interface " + config_.interface + " has no IPv4 address";
        return false;
    }
    if (config_.mac == MacAddress{}) {
        // Keep the interface's low bytes under the maker's prefix.
        identity_.mac = hw;
        if (!haveHw || hw.bytes[0] != kMacPrefix[0] || hw.bytes[1] != kMacPrefix[1] ||
            hw.bytes[2] != kMacPrefix[2])
            std::copy(std::begin(kMacPrefix), std::end(kMacPrefix), identity_.mac.bytes.begin());
    } else {
        identity_.mac = config_.mac;
    }
    return true;
}

// On failure the descriptors opened so far stay in their members; start() then calls stop(), which
// closes them. An early return here therefore needs no clean-up of its own.
bool Device::openSockets(std::string& error)
{
    gvcpSocket_ = udpSocket(config_.interface, kGvcpPort, error);
    if (gvcpSocket_ < 0)
        return false;
    messageSocket_ = udpSocket(config_.interface, 0, error);
    if (messageSocket_ < 0)
        return false;
    streamSocket_ = udpSocket(config_.interface, 0, error);
    if (streamSocket_ < 0)
        return false;
    // Stream packets carry "do not fragment": too large a packet must fail.
    const int pmtu = IP_PMTUDISC_DO;
    ::setsockopt(streamSocket_, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
    // Asks for 8 MiB. SO_SNDBUFFORCE may exceed the system limit but needs a privilege, so without
    // it the plain option is tried, which the kernel caps.
    const int sendBuffer = 8 << 20;
    if (::setsockopt(streamSocket_, SOL_SOCKET, SO_SNDBUFFORCE, &sendBuffer, sizeof sendBuffer) !=
        0)
        ::setsockopt(streamSocket_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    // The stream thread blocks on a full send buffer instead of losing packets.
    ::fcntl(streamSocket_, F_SETFL, ::fcntl(streamSocket_, F_GETFL) & ~O_NONBLOCK);
    if (!setMulticastInterface(error))
        return false;

    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    if (!config_.controlPath.empty()) {
        controlListen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The path needs room for its terminating zero, which the copy below includes. With
        // Linux's 108-byte sun_path the longest usable path has 107 characters.
        if (controlListen_ < 0 || config_.controlPath.size() >= sizeof a.sun_path) {
            error = "control socket path unusable";
            return false;
        }
        // A socket file left by an earlier run would make bind() fail with "address in use", hence
        // the unlink that follows.
        std::memcpy(a.sun_path, config_.controlPath.c_str(), config_.controlPath.size() + 1);
        ::unlink(config_.controlPath.c_str());
        if (::bind(controlListen_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(controlListen_, 8) != 0) {
            error = "control socket " + config_.controlPath + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// A multicast destination has no route in the lab: name the interface, as
// the socket is bound to it anyway. One hop, like any camera on its segment.
bool Device::setMulticastInterface(std::string& error)
{
    // With the index set, the kernel picks the interface by it and the zeroed address fields do
    // not matter. Loop 0 keeps the packets from being copied to receivers on this same host.
    ip_mreqn via{};
    via.imr_ifindex = static_cast<int>(::if_nametoindex(config_.interface.c_str()));
    const int ttl = 1, loop = 0;
    if (::setsockopt(streamSocket_, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) != 0 ||
        ::setsockopt(streamSocket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
        ::setsockopt(streamSocket_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
        error = "multicast on " + config_.interface + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The order matters: the model needs the identity read from the interface, the faults need the
// model, and the threads need the model, the sockets and the history ring.
bool Device::start(std::string& error)
{
    if (!readInterface(error))
        return false;
    identity_.userName = config_.userName;
    identity_.serialNumber = config_.serialNumber;
    model_ = std::make_unique<CameraModel>(config_.profile, identity_);
    model_->setHooks(this);
    for (const auto& f : config_.faults) {
        // Start-up faults use the same command lines as the control socket, so other commands such
        // as `name` or `reg` work here too. Anything that does not start with "ok" ends the start,
        // before a socket is opened.
        const std::string answer = control(f);
        if (answer.rfind("ok", 0) != 0) {
            error = "'" + f + "': " + answer;
            return false;
        }
    }
    if (!openSockets(error)) {
        stop();
        return false;
    }
    // Sized before the stream thread exists and not resized afterwards, because streamLoop() keeps
    // a pointer into it while the lock is released.
    history_.resize(kHistoryBlocks);
    stopping_ = false;
    controlThread_ = std::thread([this] { controlLoop(); });
    streamThread_ = std::thread([this] { streamLoop(); });
    return true;
}

// May be called again or after a failed start: joins are skipped for threads that are not
// joinable, and closed descriptors become -1.
void Device::stop()
{
    {
        // Setting the flag under the mutex closes the gap between the stream thread testing its
        // wait condition and going to sleep; otherwise the notification could fall into that gap.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    streamWake_.notify_all();
    if (wakeFd_ >= 0) {
        // Ends the control thread's poll() at once instead of at its 10 ms timeout.
        const std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
    if (controlThread_.joinable())
        controlThread_.join();
    if (streamThread_.joinable())
        streamThread_.join();
    // Closed after both joins. Earlier, a thread could still use a number that the system had
    // meanwhile given to another file.
    for (int* fd : {&gvcpSocket_, &messageSocket_, &streamSocket_, &wakeFd_, &controlListen_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    for (int fd : controlClients_)
        ::close(fd);
    controlClients_.clear();
    if (!config_.controlPath.empty())
        ::unlink(config_.controlPath.c_str());
}

// --- hooks (mutex_ held) ----------------------------------------------------

void Device::onTestPacket(std::uint32_t size)
{
    testPackets_.push_back(size);
    streamWake_.notify_all();
}

void Device::onResend(const ResendRequest& request)
{
    resends_.push_back(request);
    streamWake_.notify_all();
}

// A start makes the stream thread begin a new frame schedule; a stop withdraws a start it has not
// noticed yet. Either way an event is queued for the host, if enabled.
void Device::onAcquisition(bool running)
{
    acquisitionStarted_ = running;
    queueEvent(running ? kEventAcqStart : kEventAcqEnd, 0);
    streamWake_.notify_all();
}

void Device::onTrigger()
{
    // This flag just wakes the stream thread. Whether a frame is due is decided there by the
    // model's takeTrigger().
    triggerPending_ = true;
    streamWake_.notify_all();
}

// Merely notes the address, as this runs in the middle of a command. receiveGvcp() applies it
// after its send loop. A second change before that replaces the first, and the gateway is not
// used.
void Device::onAddressChange(std::uint32_t ip, std::uint32_t mask, std::uint32_t)
{
    addressPending_ = true;
    pendingIp_ = ip;
    pendingMask_ = mask;
}

// The caller must hold mutex_, since the model and events_ are read here. Both threads reach this
// method: the control thread through acquisition commands, the stream thread at the end of an
// exposure. Once 256 entries wait, new ones are dropped.
void Device::queueEvent(unsigned bit, std::uint16_t blockId)
{
    if (!model_->eventEnabled(bit) || events_.size() >= 256)
        return;
    events_.push_back(
        EventEntry{static_cast<std::uint16_t>(kEventBase + bit), 0, blockId, ticksNow()});
    // Lets the control thread send the event right away. During start-up faults there is no
    // descriptor yet, and the entry simply waits in the queue.
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
    }
}

std::uint64_t Device::ticksNow() const
{
    const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::steady_clock::now() - epoch_)
                                                   .count());
    const std::uint64_t f = model_->tickFrequency();
    // Whole seconds and the remainder are scaled apart, because ns * f would overflow 64 bits
    // after about 18 s at 1 GHz. At 125 MHz, 2.5 s gives 2 * 125,000,000 plus 500,000,000 *
    // 125,000,000 / 1,000,000,000, which is 312,500,000 ticks.
    return ns / 1'000'000'000 * f + ns % 1'000'000'000 * f / 1'000'000'000;
}

// --- control thread ---------------------------------------------------------

void Device::controlLoop()
{
    while (!stopping_) {
        // Rebuilt on each pass because clients come and go. The first three positions are fixed,
        // as the code below addresses them by index; the control sockets start at index 3. The 10
        // ms timeout sets how finely heartbeat, delayed answers and event retries are timed.
        std::vector<pollfd> fds = {
            {gvcpSocket_, POLLIN, 0}, {messageSocket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (controlListen_ >= 0)
            fds.push_back({controlListen_, POLLIN, 0});
        for (int fd : controlClients_)
            fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 10);
        const std::uint64_t now = steadyMs(epoch_);
        if (fds[2].revents != 0) {
            // Reading resets the eventfd counter to zero; without it poll() would return
            // immediately on each pass.
            std::uint64_t drained;
            (void)!::read(wakeFd_, &drained, sizeof drained);
        }
        if (fds[0].revents != 0)
            receiveGvcp(now);
        if (fds[1].revents != 0)
            receiveMessageAcks();
        // The loop walks the fds copy, so an accepted client may be appended to controlClients_
        // meanwhile. A closed client is marked -1 there and removed afterwards.
        for (std::size_t i = 3; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                serviceControlSocket(fds[i].fd, fds[i].fd == controlListen_);
        controlClients_.erase(std::remove(controlClients_.begin(), controlClients_.end(), -1),
                              controlClients_.end());

        bool unplugged;
        {
            std::lock_guard lock(mutex_);
            model_->tick(now);
            unplugged = faults_.unplugged;
        }
        // Looks at the front entry alone, so queued answers leave in the order they were queued
        // even if the delay was shortened in between. Answers that fall due while unplugged are
        // discarded, not kept for later.
        while (!delayed_.empty() && delayed_.front().dueMs <= now) {
            if (!unplugged)
                sendDatagram(delayed_.front().datagram);
            delayed_.pop_front();
        }
        serviceEvents(now);
        if (config_.profile.loader && !unplugged && now >= nextAnnounceMs_) {
            Datagram d;
            {
                // The lock covers building the announcement, which is a model call, but not
                // sending it.
                std::lock_guard lock(mutex_);
                d = model_->loaderAnnouncement(config_.loaderUnicast);
            }
            sendDatagram(d);
            nextAnnounceMs_ = now + 1000;
        }
    }
}

// Empties the socket: it is non-blocking, so recvfrom() fails once nothing is left, and that ends
// the loop. The lock is taken anew for each datagram, which lets the stream thread in between.
void Device::receiveGvcp(std::uint64_t now)
{
    std::uint8_t buffer[1024];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(gvcpSocket_, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
            return;
        std::vector<Datagram> out;
        std::uint32_t delay;
        bool applyIp = false;
        std::uint32_t ip = 0, mask = 0;
        {
            std::lock_guard lock(mutex_);
            // The datagram has already been read, so an unplugged camera swallows it. Commands
            // sent during that time are not answered after plugging in again.
            if (faults_.unplugged)
                continue;
            ++commandsReceived_;
            delay = faults_.answerDelayMs;
            const Peer peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
            model_->handle(buffer, static_cast<std::size_t>(n), peer, now, out);
            if (addressPending_) {
                // The request is copied and cleared under the lock and carried out after it is
                // released, following the send loop below. With no answer delay set, the
                // acknowledgement then still leaves from the old address.
                applyIp = true;
                ip = pendingIp_;
                mask = pendingMask_;
                addressPending_ = false;
            }
        }
        for (auto& d : out) {
            if (delay == 0)
                sendDatagram(d);
            else
                delayed_.push_back(Delayed{now + delay, std::move(d)});
        }
        if (applyIp)
            applyAddress(ip, mask);
    }
}

// Sends from the GVCP socket, so the host sees answers coming from the port it addressed. A failed
// send is treated like a datagram lost on the way.
void Device::sendDatagram(const Datagram& d)
{
    const sockaddr_in to = makeAddress(d.broadcast ? INADDR_BROADCAST : d.to.ip, d.to.port);
    ::sendto(gvcpSocket_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

void Device::applyAddress(std::uint32_t ip, std::uint32_t mask)
{
    ifreq request{};
    // The request is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name keeps its
    // terminator.
    std::strncpy(request.ifr_name, config_.interface.c_str(), IFNAMSIZ - 1);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in a = makeAddress(ip, 0);
    std::memcpy(&request.ifr_addr, &a, sizeof a);
    ::ioctl(fd, SIOCSIFADDR, &request);
    // The netmask has to come second: when Linux sets an address this way it also resets the mask
    // to that address's class default.
    a = makeAddress(mask, 0);
    std::memcpy(&request.ifr_netmask, &a, sizeof a);
    ::ioctl(fd, SIOCSIFNETMASK, &request);
    ::close(fd);
}

// The event packet and its request id are touched on the control thread alone, so no lock is
// taken. An acknowledgement with an older id is ignored. The loop calls this before
// serviceEvents(), so a matching one frees the way for the next packet in the same pass.
void Device::receiveMessageAcks()
{
    std::uint8_t buffer[600];
    for (;;) {
        const ssize_t n = ::recv(messageSocket_, buffer, sizeof buffer, 0);
        if (n < 0)
            return;
        AckView ack;
        if (decodeAck(buffer, static_cast<std::size_t>(n), ack) && ack.answer == gvcp::kEventAck &&
            ack.ackId == eventRequestId_)
            eventPacket_.clear();
    }
}

// One EVENT_CMD outstanding at a time, resent until acknowledged or out of retries.
void Device::serviceEvents(std::uint64_t now)
{
    if (!eventPacket_.empty()) {
        if (now < eventRetryAt_)
            return;
        // The last send has also been given its full timeout by now. Giving up falls through, so
        // waiting events can go out in this same call.
        if (eventTriesLeft_ == 0) {
            eventPacket_.clear();
        } else {
            --eventTriesLeft_;
            const sockaddr_in to = makeAddress(eventDestination_.ip, eventDestination_.port);
            ::sendto(messageSocket_, eventPacket_.data(), eventPacket_.size(), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
            // Taken after the send, just to read the timeout. The early return releases it before
            // the second lock below would be reached.
            std::lock_guard lock(mutex_);
            eventRetryAt_ = now + model_->messageTimeoutMs();
            return;
        }
    }
    std::lock_guard lock(mutex_);
    if (events_.empty())
        return;
    const Peer channel = model_->messageChannel();
    // Without a message channel nobody receives events, so they are dropped rather than delivered
    // late to a host that sets one up afterwards.
    if (channel.ip == 0 || channel.port == 0 || faults_.unplugged) {
        events_.clear();
        return;
    }
    std::uint8_t payload[33 * gvcp::kEventEntrySize];
    std::size_t count = 0;
    // The bound matches the payload array above. Entries beyond 33 stay queued for the next
    // packet, which waits until this one is acknowledged or given up.
    while (!events_.empty() && count < 33) {
        encodeEventEntry(events_.front(), payload + count * gvcp::kEventEntrySize);
        events_.pop_front();
        ++count;
    }
    eventRequestId_ =
        static_cast<std::uint16_t>(eventRequestId_ == 0xFFFF ? 1 : eventRequestId_ + 1);
    // Grown to the largest possible size for encoding, then cut to the length the encoder returns.
    // A non-empty packet is what marks an event as outstanding.
    eventPacket_.resize(gvcp::kHeaderSize + sizeof payload);
    eventPacket_.resize(encodeCommand(eventPacket_.data(), eventPacket_.size(),
                                      gvcp::kFlagAckRequired, gvcp::kEventCmd, eventRequestId_,
                                      payload, count * gvcp::kEventEntrySize));
    // Kept with the packet, so its retries go to the same peer even if the host changes the
    // channel meanwhile.
    eventDestination_ = channel;
    // The first send counts as a try: with 3 retries the packet goes out at most 4 times, once
    // here and three times from the branch above.
    eventTriesLeft_ = model_->messageRetries() + 1;
    eventRetryAt_ = 0; // send now
    if (eventTriesLeft_ > 0) {
        --eventTriesLeft_;
        const sockaddr_in to = makeAddress(channel.ip, channel.port);
        ::sendto(messageSocket_, eventPacket_.data(), eventPacket_.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        eventRetryAt_ = now + model_->messageTimeoutMs();
    }
}

void Device::serviceControlSocket(int fd, bool listening)
{
    if (listening) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0)
            controlClients_.push_back(client);
        return;
    }
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    if (n <= 0) {
        ::close(fd);
        // Marked instead of erased; controlLoop() removes the -1 entries after it has gone through
        // all descriptors.
        std::replace(controlClients_.begin(), controlClients_.end(), fd, -1);
        return;
    }
    // One command per line; short commands arrive in one read.
    std::istringstream lines(std::string(buffer, static_cast<std::size_t>(n)));
    std::string line, replyText;
    while (std::getline(lines, line))
        if (!line.empty())
            replyText += control(line) + "\n";
    (void)!::write(fd, replyText.data(), replyText.size());
}

// Runs one command line and returns "ok", possibly with details, or "error" and a reason; start()
// relies on that prefix. It takes mutex_ itself, so it must not be called from a hook or with the
// lock held. A verb not handled here is passed to applyFault() as a fault setting.
std::string Device::control(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::lock_guard lock(mutex_);
    if (verb == "name") {
        std::string name;
        // Reads the rest of the line, so a name may contain spaces. `name` alone sets an empty
        // one.
        std::getline(in >> std::ws, name);
        if (name.size() > 15)
            return "error name longer than 15 characters";
        model_->setUserName(name);
        return "ok";
    }
    if (verb == "ip") {
        std::string ipText, maskText, gatewayText;
        in >> ipText >> maskText >> gatewayText;
        std::uint32_t ip = 0, mask = 0, gateway = 0;
        if (!parseIp(ipText, ip) || !parseIp(maskText, mask) ||
            (!gatewayText.empty() && !parseIp(gatewayText, gateway)))
            return "error usage: ip ADDRESS NETMASK [GATEWAY]";
        model_->setAddress(ip, mask, gateway);
        // Applied at once, with the lock held: there is no GVCP answer to wait for, unlike a
        // change that arrives through receiveGvcp().
        applyAddress(ip, mask);
        return "ok";
    }
    if (verb == "reg") {
        // The camera changing a register by itself, as a firmware would.
        std::string addressText, valueText;
        in >> addressText >> valueText;
        char* end = nullptr;
        // Base 0 accepts 0x17104 as well as 94468, and reads a leading 0 as octal, so 010 means 8.
        // An empty text passes the end check, which is why it is tested separately.
        const unsigned long address = std::strtoul(addressText.c_str(), &end, 0);
        if (addressText.empty() || *end != '\0' || address > 0xFFFFFFFFul ||
            !model_->registers().exists(static_cast<std::uint32_t>(address)))
            return "error usage: reg ADDRESS VALUE (a register the camera has)";
        const unsigned long value = std::strtoul(valueText.c_str(), &end, 0);
        if (valueText.empty() || *end != '\0' || value > 0xFFFFFFFFul)
            return "error usage: reg ADDRESS VALUE";
        // Written straight into the register space, not through the model's GVCP handling, so no
        // control privilege is needed and no hook is called.
        model_->registers().set(static_cast<std::uint32_t>(address),
                                static_cast<std::uint32_t>(value));
        return "ok";
    }
    if (verb == "unserve") {
        std::string addressText;
        in >> addressText;
        char* end = nullptr;
        const unsigned long address = std::strtoul(addressText.c_str(), &end, 0);
        if (addressText.empty() || *end != '\0' || address > 0xFFFFFFFFul)
            return "error usage: unserve ADDRESS";
        model_->unserve(static_cast<std::uint32_t>(address));
        return "ok";
    }
    if (verb == "take-control") {
        model_->takeControlForeign();
        return "ok";
    }
    if (verb == "release-control") {
        model_->releaseControl();
        return "ok";
    }
    if (verb == "no-concatenation") {
        std::string state;
        in >> state;
        if (state != "on" && state != "off")
            return "error usage: no-concatenation on|off";
        // The sense is inverted: "on" switches the fault on and therefore concatenation off.
        model_->setConcatenation(state == "off");
        return "ok";
    }
    if (verb == "status") {
        const Peer c = model_->controller();
        std::ostringstream s;
        s << "ok mac=" << model_->mac().text() << " ip=" << ipText(model_->address())
          << " name=" << model_->userName() << " acquiring=" << (model_->acquiring() ? 1 : 0)
          << " frames=" << frameNumber_ << " controller=" << ipText(c.ip) << ':' << c.port
          << " unplugged=" << (faults_.unplugged ? 1 : 0)
          << " concatenation=" << (model_->concatenation() ? 1 : 0)
          << " dropped=" << packetsDropped_ << " resent=" << packetsResent_
          << " rerequested=" << packetsRerequested_ << " memory-reads=" << model_->memoryReads()
          << " commands=" << commandsReceived_;
        return s.str();
    }
    std::string error;
    if (!applyFault(line, faults_, error))
        return "error " + error;
    // Wakes the stream thread, so its next pass copies the changed faults instead of sleeping out
    // its wait.
    streamWake_.notify_all();
    return "ok";
}

// --- stream thread ----------------------------------------------------------

void Device::streamLoop()
{
    using Clock = std::chrono::steady_clock;
    // Packet pacing sleeps for microseconds; the default 50 us slack would
    // cap a paced stream well below line rate.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    Clock::time_point nextFrame = Clock::now();
    // Held throughout the loop except while waiting and while packets are rendered and sent.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const bool freeRunning =
            model_->acquiring() && model_->stream().enabled() && !model_->softwareTriggered();
        if (acquisitionStarted_) {
            acquisitionStarted_ = false;
            // The schedule starts from now, not from a time left over from an earlier run.
            nextFrame = Clock::now();
        }
        // With no free-running stream there is no frame time to wait for, so the thread looks
        // again after 100 ms at the latest. The condition covers the requests that should not wait
        // that long.
        const auto wakeAt = freeRunning ? nextFrame : Clock::now() + std::chrono::milliseconds(100);
        streamWake_.wait_until(lock, wakeAt, [&] {
            return stopping_ || !resends_.empty() || !testPackets_.empty() || triggerPending_ ||
                   acquisitionStarted_;
        });
        if (stopping_)
            break;
        // Settings are copied and the queues emptied under the lock. The sending below then works
        // on one consistent state, while the control thread can already queue new requests.
        const StreamSetup setup = model_->stream();
        const Faults faults = faults_;
        std::deque<ResendRequest> resends;
        resends.swap(resends_);
        std::deque<std::uint32_t> tests;
        tests.swap(testPackets_);

        bool frameDue = false;
        if (model_->acquiring() && setup.enabled() && !faults.unplugged) {
            if (model_->softwareTriggered()) {
                frameDue = model_->takeTrigger();
            } else if (Clock::now() >= nextFrame) {
                frameDue = true;
                const auto period = std::chrono::microseconds(model_->periodUs());
                // Steps from the planned time, not the current one, so late wake-ups do not add
                // up. With a 40 ms period, a frame due at 1000 ms but started at 1003 is followed
                // by one at 1040. If it starts at 1100 instead, 1040 lies more than a period back
                // and the schedule restarts at 1100.
                nextFrame += period;
                if (nextFrame < Clock::now() - period) // fell behind: do not burst to catch up
                    nextFrame = Clock::now();
            }
        }
        triggerPending_ = false;
        Block* block = nullptr;
        if (frameDue) {
            const std::uint16_t id = nextBlockId_;
            // Block ids wrap from 65535 to 1, leaving out 0. frameNumber_ is counted separately
            // and does not wrap with them.
            nextBlockId_ = static_cast<std::uint16_t>(id == 0xFFFF ? 1 : id + 1);
            block = &history_[id % history_.size()];
            block->id = id;
            // Geometry, time stamp and packet size are stored with the block, so a later resend
            // describes and splits the frame as it was first sent, whatever the registers say by
            // then.
            block->geometry = model_->geometry();
            block->timestamp = ticksNow();
            block->packetSize = setup.packetSize;
            block->resent.clear();
            ++frameNumber_;
            // This may end a single-frame or multi-frame run. The current frame still goes out,
            // since its block and the stream setup have already been taken.
            model_->frameSent();
            queueEvent(kEventExposureEnd, id);
        }
        const std::uint32_t frameNumber = frameNumber_;

        // From here to the next lock, the block stays valid without protection because the history
        // ring is used by this thread alone. The lock must be free here: serveResends() takes it
        // during a frame.
        lock.unlock();
        if (!faults.unplugged) {
            for (std::uint32_t size : tests)
                sendTestPacket(size, setup);
            for (const auto& r : resends)
                sendResend(r, setup);
        }
        if (block != nullptr && renderFrame(block->geometry, frameNumber, block->data))
            sendFrame(*block, setup, faults);
        lock.lock();
    }
}

// Builds the packet list for a whole frame, applies the faults to it and passes it on for pacing.
// Payload entries point into block.data, which must stay unchanged until sendPackets() returns.
void Device::sendFrame(Block& block, const StreamSetup& setup, const Faults& faults)
{
    const std::size_t perPacket = gvsp::dataPerPacket(block.packetSize);
    if (perPacket == 0)
        return;
    // Rounded up, so the last packet may be short. 1,000,000 bytes at 1464 per packet need 684
    // packets, the last carrying 88 bytes.
    const std::size_t dataPackets = (block.data.size() + perPacket - 1) / perPacket;
    std::vector<std::vector<std::uint8_t>> headers;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> payloads;
    headers.reserve(dataPackets + 4);
    payloads.reserve(dataPackets + 4);
    auto add = [&](std::vector<std::uint8_t> header, const std::uint8_t* data, std::size_t length) {
        headers.push_back(std::move(header));
        payloads.emplace_back(data, length);
        if (chance(faults.duplicate)) {
            // A duplicate follows its original directly and shares the same image bytes; just the
            // header is copied.
            headers.push_back(headers.back());
            payloads.push_back(payloads.back());
        }
    };

    const Geometry& g = block.geometry;
    if (chance(faults.dropLeaders)) {
        ++packetsDropped_;
    } else {
        std::vector<std::uint8_t> leader(gvsp::kHeaderSize + gvsp::kLeaderPayload);
        gvsp::writeLeader(
            leader.data(), block.id,
            gvsp::Leader{block.timestamp, g.pixelFormat, g.width, g.height, g.offsetX, g.offsetY});
        add(std::move(leader), nullptr, 0);
    }
    for (std::size_t i = 0; i < dataPackets; ++i) {
        // Packet id 0 is the leader, 1 to dataPackets carry the image and the next id is the
        // trailer. sendResend() relies on the same numbering.
        const auto id = static_cast<std::uint32_t>(i + 1);
        // Listed ids are lost in each frame, the ratio hits at random. The image data stays in the
        // history, so a resend can still deliver a packet dropped here.
        if (faults.dropPackets.count(id) != 0 || chance(faults.dropRatio)) {
            ++packetsDropped_;
            continue;
        }
        std::vector<std::uint8_t> header(gvsp::kHeaderSize);
        gvsp::writeHeader(header.data(), 0, block.id, gvsp::kData, id);
        const std::size_t offset = i * perPacket;
        add(std::move(header), block.data.data() + offset,
            std::min(perPacket, block.data.size() - offset));
    }
    if (chance(faults.dropTrailers)) {
        ++packetsDropped_;
    } else {
        std::vector<std::uint8_t> trailer(gvsp::kHeaderSize + gvsp::kTrailerPayload);
        gvsp::writeTrailer(trailer.data(), block.id, static_cast<std::uint32_t>(dataPackets + 1),
                           g.height);
        add(std::move(trailer), nullptr, 0);
    }
    // Written as i + 1 < size because size - 1 would wrap around for an empty list, which is
    // possible when the faults drop every packet.
    for (std::size_t i = 0; i + 1 < headers.size(); ++i) {
        if (chance(faults.reorder)) {
            std::swap(headers[i], headers[i + 1]);
            std::swap(payloads[i], payloads[i + 1]);
            // Skips the packet just moved back, so none travels further than one place: after 3
            // and 4 are exchanged, the next pair considered is 5 and 6.
            ++i;
        }
    }
    sendPackets(setup, headers, payloads, true);
}

// Rebuilds the requested packets from the history ring, with the ids and contents of the first
// sending. Drop, duplicate and reorder faults are not applied to them.
void Device::sendResend(const ResendRequest& request, const StreamSetup& setup)
{
    Block& block = history_[request.blockId % history_.size()];
    if (request.channel != 0 || block.id != request.blockId || block.data.empty())
        return; // too old: the collector gives the frame up
    const std::size_t perPacket = gvsp::dataPerPacket(block.packetSize);
    const auto dataPackets =
        static_cast<std::uint32_t>((block.data.size() + perPacket - 1) / perPacket);
    // A range reaching past the frame is cut at the trailer. If the first id lies beyond that,
    // both loops do nothing and an empty list is sent.
    const std::uint32_t last = std::min(request.lastPacket, dataPackets + 1);
    // One mark each for leader, data packets and trailer. Marks from earlier requests for this
    // block survive the resize, and streamLoop() clears them when the slot gets a new frame.
    block.resent.resize(dataPackets + 2);
    for (std::uint32_t id = request.firstPacket; id <= last; ++id) {
        // The first request for a packet just sets its mark; a further one counts as rerequested,
        // which shows that the resend did not help the host.
        if (block.resent[id])
            ++packetsRerequested_;
        block.resent[id] = true;
    }
    std::vector<std::vector<std::uint8_t>> headers;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> payloads;
    for (std::uint32_t id = request.firstPacket; id <= last; ++id) {
        if (id == 0) {
            std::vector<std::uint8_t> leader(gvsp::kHeaderSize + gvsp::kLeaderPayload);
            const Geometry& g = block.geometry;
            gvsp::writeLeader(leader.data(), block.id,
                              gvsp::Leader{block.timestamp, g.pixelFormat, g.width, g.height,
                                           g.offsetX, g.offsetY});
            headers.push_back(std::move(leader));
            payloads.emplace_back(nullptr, 0);
        } else if (id <= dataPackets) {
            std::vector<std::uint8_t> header(gvsp::kHeaderSize);
            gvsp::writeHeader(header.data(), 0, block.id, gvsp::kData, id);
            // Data ids start at 1, so packet 3 at 1464 bytes per packet begins at byte 2928.
            const std::size_t offset = (id - 1) * perPacket;
            headers.push_back(std::move(header));
            payloads.emplace_back(block.data.data() + offset,
                                  std::min(perPacket, block.data.size() - offset));
        } else {
            std::vector<std::uint8_t> trailer(gvsp::kHeaderSize + gvsp::kTrailerPayload);
            gvsp::writeTrailer(trailer.data(), block.id, id, block.geometry.height);
            headers.push_back(std::move(trailer));
            payloads.emplace_back(nullptr, 0);
        }
    }
    packetsResent_ += headers.size();
    sendPackets(setup, headers, payloads, false);
}

// Requests that came while a frame is on its way go out between its
// packets, as a camera's would, not after the whole frame.
void Device::serveResends(const StreamSetup& setup)
{
    std::deque<ResendRequest> resends;
    {
        // streamLoop() has released the lock before sending, so it can be taken here. It is held
        // just long enough to take over the queue.
        std::lock_guard lock(mutex_);
        if (faults_.unplugged)
            return;
        resends.swap(resends_);
    }
    for (const auto& r : resends)
        sendResend(r, setup);
}

// The size counts IP and UDP headers, as the packet size register does.
void Device::sendTestPacket(std::uint32_t size, const StreamSetup& setup)
{
    if (setup.destination == 0 || setup.port == 0 || size <= 28)
        return;
    // A size of 1500 gives 1472 bytes of UDP payload. If the size is too large for the interface,
    // the send fails because of the "do not fragment" setting and the host receives nothing.
    std::vector<std::uint8_t> packet(size - 28, 0);
    if (packet.size() >= gvsp::kHeaderSize)
        gvsp::writeHeader(packet.data(), 0, 0, gvsp::kData, 0);
    for (std::size_t i = gvsp::kHeaderSize; i < packet.size(); ++i)
        packet[i] = static_cast<std::uint8_t>(i);
    const sockaddr_in to = makeAddress(setup.destination, setup.port);
    ::sendto(streamSocket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

// Sends the packets in list order, in batches as large as the pacer allows. headers and payloads
// run in parallel, and an empty payload means the header buffer is the whole packet.
void Device::sendPackets(const StreamSetup& setup, std::vector<std::vector<std::uint8_t>>& headers,
                         const std::vector<std::pair<const std::uint8_t*, std::size_t>>& payloads,
                         bool servingResends)
{
    sockaddr_in to = makeAddress(setup.destination, setup.port);
    std::vector<mmsghdr> messages(kBatch);
    // Two entries per message, header and image data, so the kernel gathers them without the image
    // being copied here first. The messages point into this array, so it must keep its size while
    // in use.
    std::vector<iovec> iov(2 * kBatch);
    pacer_.configure(setup.bytesPerSecond, setup.packetDelayNs);
    pacer_.resume(monotonicNs());
    std::size_t next = 0;
    while (next < headers.size() && !stopping_) {
        const std::uint64_t now = monotonicNs();
        if (!pacer_.mayLeave(now, kPaceSlackNs)) {
            // May return before the packet is due, since it sleeps 100 ms at most. The loop then
            // asks the pacer again and also notices a stop.
            sleepUntil(pacer_.dueNs());
            continue;
        }
        std::size_t count = 0;
        // All packets of a batch are judged against the same `now`, while sent() reports each one
        // to the pacer. The batch ends when the next packet may not leave yet, at 64 packets or at
        // the end of the list.
        for (;
             next + count < headers.size() && count < kBatch && pacer_.mayLeave(now, kPaceSlackNs);
             ++count) {
            auto& header = headers[next + count];
            const auto& payload = payloads[next + count];
            iov[2 * count] = iovec{header.data(), header.size()};
            iov[2 * count + 1] = iovec{const_cast<std::uint8_t*>(payload.first), payload.second};
            messages[count] = mmsghdr{};
            messages[count].msg_hdr.msg_name = &to;
            messages[count].msg_hdr.msg_namelen = sizeof to;
            messages[count].msg_hdr.msg_iov = &iov[2 * count];
            messages[count].msg_hdr.msg_iovlen = payload.second == 0 ? 1 : 2;
            // The paced size includes the IP and UDP headers, not just the bytes handed to the
            // socket.
            pacer_.sent(kIpUdpHeaders + header.size() + payload.second);
        }
        sendBatch(messages.data(), count);
        next += count;
        // Resends go through this method with servingResends false, so the nesting stops at one
        // level. Requests that arrive after the last batch are left to streamLoop().
        if (servingResends && next < headers.size())
            serveResends(setup);
    }
}

// sendmmsg may send fewer messages than asked and reports an error just when the first one fails.
// If 10 of 64 go out and the 11th is refused, the first call returns 10, the second fails, the
// 11th is skipped and sending resumes with the 12th.
void Device::sendBatch(mmsghdr* messages, std::size_t count)
{
    std::size_t sent = 0;
    while (sent < count) {
        const int n =
            ::sendmmsg(streamSocket_, messages + sent, static_cast<unsigned>(count - sent), 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            ++sent; // skip a packet the network refuses (too big, no route)
            continue;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// Sleeps in slices, so a long packet delay does not hold up stop().
void Device::sleepUntil(std::uint64_t dueNs) const
{
    const std::uint64_t limit = monotonicNs() + 100'000'000;
    const std::uint64_t until = std::min(dueNs, limit);
    timespec t{static_cast<time_t>(until / 1'000'000'000),
               static_cast<long>(until % 1'000'000'000)};
    // The wake-up time is absolute, so repeating the call after a signal does not lengthen the
    // sleep. A time already past returns at once. clock_nanosleep returns its error code directly
    // instead of setting errno.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

} // namespace camsim
