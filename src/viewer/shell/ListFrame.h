// The "Cameras" window: a "Host" tree with one item per camera, kept current
// by the library's link events, and the toolbar that starts the tools.
#pragma once

#include <QMdiSubWindow>

#include <cstdint>

#include <tessra.h>

class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvisto {

class CMainFrame;

// Toolbar command ids (the main window's action codes, and the seek).
inline constexpr std::uint32_t kCommandSeek = 15;
// Item data of "Host": no camera (a unique id has at most 24 bits).
inline constexpr std::uint32_t kHostItemData = 0xFF000000;

class CListFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    // Registers the link callbacks for added and removed cameras.
    explicit CListFrame(CMainFrame* main);
    // Unregisters them; no callback runs for this window afterwards.
    ~CListFrame() override;

    bool Create();

    // Selects the camera's item, if it is listed.
    void SelectCamera(std::uint32_t uniqueId);

    // A toolbar command, as if its button was pressed.
    void OnCommand(std::uint32_t command);
    // The seek after the dialog: address in network byte order, 0 for none.
    void SeekAddress(std::uint32_t address);

    QTreeWidget* Tree() const { return tree_; }
    QTreeWidgetItem* HostItem() const { return host_; }
    QToolBar* ToolBar() const { return toolbar_; }
    QToolButton* Button(std::uint32_t command) const;
    // Item texts under "Host", in order.
    QStringList CameraItems() const;
    // The selected camera's unique id; 0 when none (or "Host").
    std::uint32_t SelectedCamera() const;

    static QString ItemText(const sTcCameraInfo& info);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddButtons();
    void ListCameras();
    void AppendCamera(const sTcCameraInfo& info);
    QTreeWidgetItem* FindCamera(std::uint32_t uniqueId) const;
    void OnLinkEvent(std::uint32_t event, std::uint32_t uniqueId);
    void OnSeek();
    void ReportError(const QString& text);

    CMainFrame* main_;
    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* host_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    bool registered_ = false;
};

} // namespace orvisto
