// Shared by the viewer tests: a QApplication on the offscreen platform for
// the whole binary, and a fixture with a started library, a main window
// with its camera list, and the boxes it would have shown.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

#include <tessra.h>

#include "ListFrame.h"
#include "MainFrame.h"

namespace orvisto::test {

struct ShownBox {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

// Delivers every posted event (window messages included) and deferred deletion.
void Pump();
// Pumps until `done` holds or the generous limit passes (a hang fails).
bool PumpUntil(const std::function<bool()>& done, int limitMs = 20000);

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The main window and its camera list, on a started library.
    void CreateMainWindow();

    CListFrame& List() { return *main->ListWindow(); }
    // Clicks a camera list toolbar button and delivers what it posted.
    void Press(std::uint32_t command);
    std::vector<ShownBox> boxes;
    CMainFrame* main = nullptr;
};

} // namespace orvisto::test
