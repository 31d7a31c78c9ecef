#include "Messages.h"

#include <QCoreApplication>

#include <array>
#include <map>
#include <mutex>
#include <string>

namespace orvisto {
namespace {

constexpr std::array<const char*, kMessageCount> kNames = {
    "CtrlRefresh",  "CameraEvent",   "LiveStart",   "LiveStop",      "LiveHist",         "LiveErr",
    "LiveGrabbed",  "LiveRefresh",   "TcCameraEvent", "CameraAction", "CameraRemoval",   "ChildEvent",
    "ErrorReport",  "WarningReport", "CommandGetHandle", "CommandForwarding",
};

struct Registry {
    std::mutex lock;
    std::map<std::string, QEvent::Type> byName;
    std::map<int, Msg> byType;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

std::size_t IndexOf(Msg message)
{
    return static_cast<std::size_t>(message);
}

} // namespace

QEvent::Type RegisteredType(const char* name)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto found = registry.byName.find(name);
    if (found != registry.byName.end())
        return found->second;
    const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    registry.byName.emplace(name, type);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (std::string(kNames[i]) == name)
            registry.byType.emplace(type, static_cast<Msg>(i));
    }
    return type;
}

void RegisterMessages()
{
    for (const char* name : kNames)
        RegisteredType(name);
}

const char* MessageName(Msg message)
{
    return kNames[IndexOf(message)];
}

QEvent::Type MessageType(Msg message)
{
    return RegisteredType(MessageName(message));
}

WindowMessage::WindowMessage(Msg message, WParam w, LParam l)
    : QEvent(MessageType(message)), message_(message), w_(w), l_(l)
{
}

const WindowMessage* AsMessage(const QEvent* event)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    if (registry.byType.count(event->type()) == 0)
        return nullptr;
    return static_cast<const WindowMessage*>(event);
}

void PostMessage(QObject* receiver, Msg message, WParam w, LParam l)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new WindowMessage(message, w, l));
}

bool SendMessage(QObject* receiver, Msg message, WParam w, LParam l)
{
    if (!receiver)
        return false;
    WindowMessage event(message, w, l);
    return QCoreApplication::sendEvent(receiver, &event);
}

} // namespace orvisto
