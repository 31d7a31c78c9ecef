// The viewer's window messages: sixteen event types registered by name at
// start-up, carrying two pointer-sized words. Library threads only post
// them; every handler runs on the user-interface thread.
#pragma once

#include <QEvent>

#include <cstdint>

class QObject;

namespace orvisto {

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

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

// ChildEvent's wParam.
inline constexpr WParam kChildDestroyed = 10;
inline constexpr WParam kChildActivated = 11;

// Registers the sixteen names (idempotent). Call once in main() before any
// window exists; the lookups below register on first use as a fallback.
void RegisterMessages();
const char* MessageName(Msg message);
// The registered event type of a name; the same name always yields the
// same type within the process.
QEvent::Type RegisteredType(const char* name);
QEvent::Type MessageType(Msg message);

class WindowMessage : public QEvent {
public:
    WindowMessage(Msg message, WParam w, LParam l);
    Msg message() const { return message_; }
    WParam wParam() const { return w_; }
    LParam lParam() const { return l_; }

private:
    Msg message_;
    WParam w_;
    LParam l_;
};

// The event as a window message, or null when it is none of the sixteen.
const WindowMessage* AsMessage(const QEvent* event);

// Any thread; the receiver handles it later on its own thread.
void PostMessage(QObject* receiver, Msg message, WParam w, LParam l);
// User-interface thread only: handled before this returns.
bool SendMessage(QObject* receiver, Msg message, WParam w, LParam l);

template <class T>
LParam PointerParam(T* pointer)
{
    return reinterpret_cast<LParam>(pointer);
}
template <class T>
T* ParamPointer(std::intptr_t value)
{
    return reinterpret_cast<T*>(value);
}
template <class T>
T* ParamPointer(std::uintptr_t value)
{
    return reinterpret_cast<T*>(value);
}

} // namespace orvisto
