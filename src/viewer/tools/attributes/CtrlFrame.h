// The attribute window: every attribute of one open camera in a tree whose
// branches are the category paths, kept current by a timer. For a master
// open, the selected attribute is edited in a strip at the bottom; a write
// re-reads the attributes it affects, warns when it left the attribute
// invalid, and stops the live view around writes that change the image.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

#include "AttrTreeView.h"
#include "ChildFrame.h"
#include "ValueView.h"

class QTreeWidgetItem;

namespace orvisto {

class CCtrlFrame : public CChildFrame, public PAttrTreeViewObserver, public PValueObserver {
    Q_OBJECT

public:
    // readOnly: the camera was opened as monitor (no editor, full refresh).
    CCtrlFrame(CMainFrame* main, hTcCamera camera, bool readOnly);
    ~CCtrlFrame() override;

    bool Create(const sTcCameraInfo* info) override;

    void OnAttributeSelected(const QString& name) override;
    void OnValueCommand(bool apply) override;

    CAttrTreeView* Tree() const { return tree_; }
    CValueView* Editor() const { return editor_; }
    bool IsReadOnly() const { return readOnly_; }
    // The timer's work, callable at once.
    void RefreshNow();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void OnClosing() override;

private:
    void ListAttributes();
    void AddAttribute(const char* name);
    // Re-reads the leaves under the item whose flags share a bit with the
    // mask (0: every leaf).
    void RefreshSubtree(QTreeWidgetItem* item, std::uint32_t mask);
    void RefreshItem(QTreeWidgetItem* item, std::uint32_t mask);
    // The categories the written attribute's impact list names.
    void RefreshImpacted(const sTcAttrInfo& written);
    void OnLiveViewChanged();
    void Apply();
    void Reload();
    void SetEditor(std::unique_ptr<CValueView> editor);

    hTcCamera camera_;
    bool readOnly_;
    CAttrTreeView* tree_ = nullptr;
    QWidget* container_ = nullptr;
    // Owned by the container; a replaced editor goes once control returns
    // to the event loop, as its own button may have started the change.
    QPointer<CValueView> editor_;
    QByteArray selected_;
    sTcAttrInfo selectedInfo_{};
    bool impactsImage_ = false;
    QPointer<CChildFrame> liveView_;
    QTimer refresh_;
    bool sized_ = false;
};

} // namespace orvisto
