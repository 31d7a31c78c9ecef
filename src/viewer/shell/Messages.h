// The viewer's window messages: sixteen custom event types registered by
// name at start-up, one event class each with typed fields. Library threads
// only post them; every handler runs on the user-interface thread.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <utility>

#include <tessra.h>

namespace orvisto {

class CChildFrame;

enum class Msg {
    CtrlRefresh,
    CameraEvent,
    LiveStart,
    LiveStop,
    LiveHist,
    LiveErr,
    LiveGrabbed,
    LiveRefresh,
    TcCameraEvent,
    CameraAction,
    CameraRemoval,
    ChildEvent,
    ErrorReport,
    WarningReport,
    CommandGetHandle,
    CommandForwarding,
};
inline constexpr int kMessageCount = 16;

// Registers the sixteen names once; later calls do nothing. Call it in
// main() before any window exists; a message made earlier registers them.
void RegisterMessages();
const char* MessageName(Msg message);
// The registered event type of one of the sixteen names; QEvent::None for
// any other name. Read without a lock: the types never change once set.
QEvent::Type RegisteredType(const char* name);
QEvent::Type MessageType(Msg message);

// Base of every window message: which of the sixteen it is.
class WindowMessage : public QEvent {
public:
    Msg message() const { return message_; }

protected:
    explicit WindowMessage(Msg message) : QEvent(MessageType(message)), message_(message) {}

private:
    Msg message_;
};

// The event as a window message, or null when it is none of the sixteen.
const WindowMessage* AsMessage(const QEvent* event);

// One message kind and its fields. Each Msg has exactly one such class
// (below), so an event of the message's type is always this class.
template <Msg M, class MessageFields>
class MessageEvent final : public WindowMessage, public MessageFields {
public:
    using Fields = MessageFields;
    static constexpr Msg kMessage = M;

    explicit MessageEvent(Fields fields = {}) : WindowMessage(M), Fields(std::move(fields)) {}
};

// The event as this message kind, or null.
template <class Event>
const Event* MessageAs(const QEvent* event)
{
    return event->type() == MessageType(Event::kMessage) ? static_cast<const Event*>(event)
                                                         : nullptr;
}
template <class Event>
Event* MessageAs(QEvent* event)
{
    return event->type() == MessageType(Event::kMessage) ? static_cast<Event*>(event) : nullptr;
}

struct NoFields {};

struct HistogramFields {
    QPointer<CChildFrame> histogram; // null: feed none
};
struct FrameStatusFields {
    eTcError status = TcErrNone;
};
struct FrameFields {
    sTcFrame* frame = nullptr;
};
struct LinkEventFields {
    eTcLinkEvent event = 0;
    std::uint32_t uniqueId = 0;
};
struct CameraActionFields {
    std::uint32_t uniqueId = 0;
    std::uint32_t action = 0;
};
struct CameraFields {
    std::uint32_t uniqueId = 0;
};

enum class ChildChange {
    Destroyed = 10,
    Activated = 11,
};
struct ChildEventFields {
    ChildChange change = ChildChange::Destroyed;
    QPointer<CChildFrame> window;
    std::uint32_t uniqueId = 0;
};

struct ErrorFields {
    QString text;
    std::uint32_t code = 0; // 0: no status to describe
};
struct WarningFields {
    QString text;
};

// Sent: the main window writes the answer into `handle`.
struct HandleQueryFields {
    std::uint32_t uniqueId = 0;
    hTcCamera handle = nullptr; // null: not open, or not in the table
};

struct ForwardedCommandFields {
    std::uint32_t code = 0;
    std::uint32_t uniqueId = 0;
};
// The one forwarded command that reaches a window: the live view's.
inline constexpr std::uint32_t kForwardToLiveView = 2;

using CtrlRefreshMessage = MessageEvent<Msg::CtrlRefresh, NoFields>;
using CameraEventMessage = MessageEvent<Msg::CameraEvent, NoFields>;
using LiveStartMessage = MessageEvent<Msg::LiveStart, NoFields>;
using LiveStopMessage = MessageEvent<Msg::LiveStop, NoFields>;
using LiveHistMessage = MessageEvent<Msg::LiveHist, HistogramFields>;
using LiveErrMessage = MessageEvent<Msg::LiveErr, FrameStatusFields>;
using LiveGrabbedMessage = MessageEvent<Msg::LiveGrabbed, FrameFields>;
using LiveRefreshMessage = MessageEvent<Msg::LiveRefresh, FrameFields>;
using TcCameraEventMessage = MessageEvent<Msg::TcCameraEvent, LinkEventFields>;
using CameraActionMessage = MessageEvent<Msg::CameraAction, CameraActionFields>;
using CameraRemovalMessage = MessageEvent<Msg::CameraRemoval, CameraFields>;
using ChildEventMessage = MessageEvent<Msg::ChildEvent, ChildEventFields>;
using ErrorReportMessage = MessageEvent<Msg::ErrorReport, ErrorFields>;
using WarningReportMessage = MessageEvent<Msg::WarningReport, WarningFields>;
using CommandGetHandleMessage = MessageEvent<Msg::CommandGetHandle, HandleQueryFields>;
using CommandForwardingMessage = MessageEvent<Msg::CommandForwarding, ForwardedCommandFields>;

// Any thread; the receiver handles it later on its own thread.
template <class Event>
void PostMessage(QObject* receiver, typename Event::Fields fields = {})
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new Event(std::move(fields)));
}

// User-interface thread only: handled before this returns.
bool SendMessage(QObject* receiver, WindowMessage& message);
template <class Event>
bool SendMessage(QObject* receiver, typename Event::Fields fields = {})
{
    Event message(std::move(fields));
    return SendMessage(receiver, message);
}

} // namespace orvisto
