/*
 * Reserves one Qt event type per Msg value and maps between the value, its name and its type. The
 * enum's integer value indexes both arrays, so kNames must keep the order of Msg. A slot still
 * holding 0 is unregistered, and MessageType then registers the whole set before reading it again.
 */
#include "Messages.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace orvisto {
namespace {

constexpr std::array<const char*, kMessageCount> kNames = {
    "CtrlRefresh",   "CameraEvent",   "LiveStart",        "LiveStop",
    "LiveHist",      "LiveErr",       "LiveGrabbed",      "LiveRefresh",
    "TcCameraEvent", "CameraAction",  "CameraRemoval",    "ChildEvent",
    "ErrorReport",   "WarningReport", "CommandGetHandle", "CommandForwarding",
};

// Written once under the once-flag, read everywhere without a lock.
std::array<std::atomic<int>, kMessageCount> registeredTypes{};
std::once_flag registration;

std::size_t IndexOf(Msg message)
{
    return static_cast<std::size_t>(message);
}

void RegisterAll()
{
    // registerEventType() hands out numbers from QEvent::User (1000) up, so a filled slot can't be
    // taken for an empty one.
    for (std::atomic<int>& type : registeredTypes)
        type.store(QEvent::registerEventType(), std::memory_order_release);
}

} // namespace

void RegisterMessages()
{
    std::call_once(registration, RegisterAll);
}

const char* MessageName(Msg message)
{
    return kNames[IndexOf(message)];
}

QEvent::Type MessageType(Msg message)
{
    int type = registeredTypes[IndexOf(message)].load(std::memory_order_acquire);
    if (type == 0) {
        RegisterMessages(); // a message made before main() registered them
        type = registeredTypes[IndexOf(message)].load(std::memory_order_acquire);
    }
    return static_cast<QEvent::Type>(type);
}

QEvent::Type RegisteredType(const char* name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (std::strcmp(kNames[i], name) == 0)
            return MessageType(static_cast<Msg>(i));
    }
    return QEvent::None;
}

const WindowMessage* AsMessage(const QEvent* event)
{
    for (std::size_t i = 0; i < registeredTypes.size(); ++i) {
        if (event->type() == registeredTypes[i].load(std::memory_order_acquire))
            return static_cast<const WindowMessage*>(event);
    }
    return nullptr;
}

bool SendMessage(QObject* receiver, WindowMessage& message)
{
    // sendEvent() doesn't take ownership, so the message stays the caller's and can carry back
    // fields the receiver wrote. A null receiver gives false.
    return receiver && QCoreApplication::sendEvent(receiver, &message);
}

} // namespace orvisto
