/*
 * Maps an attribute's type to its editor and carries values both ways. MakeEditor creates the
 * labelled view and fills it from the camera, ReloadEditor repeats the fill on an existing view,
 * and WriteFromEditor takes the view's value and calls the setter for the type. The Fill helpers
 * finish their camera reads before they touch the editor, so a failed read changes nothing in it.
 * Since callers hold only a CValueView, the last two functions find the concrete class by
 * qobject_cast.
 */
#include "EditorBinding.h"

#include "AttrValueText.h"
#include "CmdValueView.h"
#include "EnumValueView.h"
#include "FloatValueView.h"
#include "StringValueView.h"
#include "UintValueView.h"

namespace orvisto {
namespace {

bool FillEnum(hTcCamera camera, const char* name, std::uint32_t rangeSize, std::uint32_t valueSize,
              CEnumValueView& editor)
{
    QString range;
    QString value;
    // The && chain fixes the order: both reads, then SetChoices, which clears the selection, then
    // Select. A value that is missing from the range makes the whole fill fail.
    return ReadRangeText(camera, name, rangeSize, range) == TcErrNone &&
           ReadAttrText(camera, name, valueSize, value) == TcErrNone && editor.SetChoices(range) &&
           editor.Select(value);
}

bool FillString(hTcCamera camera, const char* name, CStringValueView& editor)
{
    QString value;
    if (ReadAttrText(camera, name, 256, value) != TcErrNone)
        return false;
    editor.SetValue(value);
    return true;
}

bool FillUint(hTcCamera camera, const char* name, CUintValueView& editor)
{
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::uint32_t value = 0;
    if (TcAttrRangeUint32(camera, name, &minimum, &maximum) != TcErrNone ||
        TcAttrUint32Get(camera, name, &value) != TcErrNone)
        return false;
    // The range goes first because SetValue places the slider on the scale that SetRange sets up.
    editor.SetRange(minimum, maximum);
    editor.SetValue(value);
    return true;
}

bool FillFloat(hTcCamera camera, const char* name, CFloatValueView& editor)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float value = 0.0f;
    if (TcAttrRangeFloat32(camera, name, &minimum, &maximum) != TcErrNone ||
        TcAttrFloat32Get(camera, name, &value) != TcErrNone)
        return false;
    // Neither setter clamps: a current value outside the range is shown as it is, and is clamped
    // only when Get reads the box.
    editor.SetRange(minimum, maximum);
    editor.SetValue(value);
    return true;
}

// Editor is deduced from the pointer passed in. The caller gets ownership through the base type
// and, in editor, a typed pointer to the same object for filling; that pointer stays valid as long
// as the view lives.
template <class Editor>
std::unique_ptr<CValueView> Labelled(const char* name, PValueObserver* observer, QWidget* parent,
                                     Editor*& editor)
{
    auto view = std::make_unique<Editor>(observer, parent);
    view->SetLabel(QString::fromLatin1(name));
    editor = view.get();
    return view;
}

} // namespace

std::unique_ptr<CValueView> MakeEditor(hTcCamera camera, const char* name, eTcAttrType type,
                                       PValueObserver* observer, QWidget* parent)
{
    switch (type) {
    case TcAttrTypeCommand: {
        // A command has no value to show, so the camera is not asked for anything.
        CCmdValueView* editor = nullptr;
        return Labelled(name, observer, parent, editor);
    }
    case TcAttrTypeString: {
        CStringValueView* editor = nullptr;
        auto view = Labelled(name, observer, parent, editor);
        // After a failed fill the local view is destroyed on return, which also takes the
        // unfinished widget out of its parent.
        return FillString(camera, name, *editor) ? std::move(view) : nullptr;
    }
    case TcAttrTypeEnum: {
        CEnumValueView* editor = nullptr;
        auto view = Labelled(name, observer, parent, editor);
        return FillEnum(camera, name, 512, 64, *editor) ? std::move(view) : nullptr;
    }
    case TcAttrTypeUint32: {
        CUintValueView* editor = nullptr;
        auto view = Labelled(name, observer, parent, editor);
        return FillUint(camera, name, *editor) ? std::move(view) : nullptr;
    }
    case TcAttrTypeFloat32: {
        CFloatValueView* editor = nullptr;
        auto view = Labelled(name, observer, parent, editor);
        return FillFloat(camera, name, *editor) ? std::move(view) : nullptr;
    }
    default:
        return nullptr;
    }
}

void ReloadEditor(hTcCamera camera, const char* name, eTcAttrType type, CValueView& editor)
{
    // An editor whose class does not fit the type is left alone, as is one for a type without a
    // value.
    switch (type) {
    case TcAttrTypeString:
        if (auto* strings = qobject_cast<CStringValueView*>(&editor))
            FillString(camera, name, *strings);
        break;
    case TcAttrTypeEnum:
        if (auto* choices = qobject_cast<CEnumValueView*>(&editor)) {
            // Read both first, so a failure leaves the list as it was.
            QString range;
            QString value;
            if (ReadRangeText(camera, name, 256, range) == TcErrNone &&
                ReadAttrText(camera, name, 32, value) == TcErrNone && choices->SetChoices(range))
                choices->Select(value);
        }
        break;
    case TcAttrTypeUint32:
        if (auto* numbers = qobject_cast<CUintValueView*>(&editor))
            FillUint(camera, name, *numbers);
        break;
    case TcAttrTypeFloat32:
        if (auto* floats = qobject_cast<CFloatValueView*>(&editor))
            FillFloat(camera, name, *floats);
        break;
    default:
        break;
    }
}

WriteOutcome WriteFromEditor(hTcCamera camera, const char* name, eTcAttrType type,
                             CValueView& editor)
{
    eTcError status = TcErrNone;
    // Cast and type must both agree; a view of the wrong class falls through to the last branch
    // and nothing is written.
    if (auto* strings = qobject_cast<CStringValueView*>(&editor);
        strings && type == TcAttrTypeString) {
        // The temporary byte array lives until the end of the full expression, so its pointer is
        // valid throughout the call.
        status = TcAttrStringSet(camera, name, strings->Get().toLatin1().constData());
    } else if (auto* choices = qobject_cast<CEnumValueView*>(&editor);
               choices && type == TcAttrTypeEnum) {
        QString value;
        if (!choices->Get(value))
            return {WriteStep::NoValue, TcErrNone};
        status = TcAttrEnumSet(camera, name, value.toLatin1().constData());
    } else if (auto* numbers = qobject_cast<CUintValueView*>(&editor);
               numbers && type == TcAttrTypeUint32) {
        // Get may clamp the number and rewrite the box, so the value sent is the one the user then
        // sees.
        status = TcAttrUint32Set(camera, name, numbers->Get());
    } else if (auto* floats = qobject_cast<CFloatValueView*>(&editor);
               floats && type == TcAttrTypeFloat32) {
        status = TcAttrFloat32Set(camera, name, floats->Get());
    } else {
        return {WriteStep::NoValue, TcErrNone};
    }
    return {status == TcErrNone ? WriteStep::Written : WriteStep::WriteFailed, status};
}

} // namespace orvisto
