// The two-column attribute tree, its category paths and the impact lists,
// offscreen and without a camera.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

#include "AttrTreeView.h"
#include "CategoryPath.h"
#include "ImpactList.h"
#include "ShellFixture.h"

namespace orvisto::test {
namespace {

// Checks the attribute tree from its parts up: category paths on a plain tree widget, impact
// strings as a table of cases, then clicks and scrolling on a shown view. Attribute rows are
// placed with the same path code that the first test covers. The view fixture gives its observer
// to the tree, and the names recorded there tell a reported selection apart from a mere change of
// the current item.
class RecordingObserver : public PAttrTreeViewObserver {
public:
    void OnAttributeSelected(const QString& name) override { selected << name; }
    QStringList selected;
};

// Missing categories on the path are made on the way. The mark is what tells the new row from a
// category with the same name, and the parent owns the row.
QTreeWidgetItem* AddAttribute(QTreeWidgetItem* root, const char* path, const char* name,
                              const char* value)
{
    auto* item = new QTreeWidgetItem(FindOrCreateCategory(root, QLatin1String(path)),
                                     QStringList{QLatin1String(name), QLatin1String(value)});
    MarkAttribute(item);
    return item;
}

// Climbs to the top and puts each name in front, so the outermost comes first, as in
// "/|Controls|Gain"; a null item gives an empty string.
QString PathOf(const QTreeWidgetItem* item)
{
    QStringList names;
    for (; item; item = item->parent())
        names.prepend(item->text(0));
    return names.join(QLatin1Char('|'));
}

TEST(CategoryPath, BranchesAreFoundOrMadeOnceAndLookupSkipsMissingParts)
{
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("/")});
    QTreeWidgetItem* gain = FindOrCreateCategory(root, QStringLiteral("/Controls/Gain"));
    EXPECT_EQ(FindOrCreateCategory(root, QStringLiteral("/Controls//Gain/")), gain);
    EXPECT_EQ(FindOrCreateCategory(root, QStringLiteral("/")), root);
    // An attribute named like a category is not one.
    AddAttribute(root, "/Controls", "Exposure", "10");
    QTreeWidgetItem* exposure = FindOrCreateCategory(root, QStringLiteral("/Controls/Exposure"));
    EXPECT_FALSE(IsAttribute(exposure));
    EXPECT_EQ(root->child(0)->childCount(), 3); // Gain, the attribute, the category
    // Case matters.
    EXPECT_NE(FindOrCreateCategory(root, QStringLiteral("/controls")), root->child(0));

    // A part that is not found is skipped and the search goes on from where it stood: in
    // "/Controls/Nope/Gain" Nope is dropped and Gain is still found under Controls. With nothing
    // matched the result is the root, not null.
    const struct {
        const char* path;
        const char* found;
    } lookups[] = {
        {"/Controls/Gain", "/|Controls|Gain"},
        {"/Controls/Nope/Gain", "/|Controls|Gain"},
        {"/Nope", "/"},
        {"/", "/"},
        {"", "/"},
        {"/Controls/Gain/Deeper", "/|Controls|Gain"},
    };
    for (const auto& row : lookups) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(PathOf(LookupCategory(root, QLatin1String(row.path))), QLatin1String(row.found));
    }
}

TEST(ImpactList, PathsToReadAgainAndWhetherTheImageChanges)
{
    // An entry without a leading slash stands for `own`, and a path already listed is not added
    // twice: "FrameRate,/Acquisition" written from /Acquisition gives that one path. Empty entries
    // between commas are dropped.
    const struct {
        const char* impact;
        const char* own;
        QStringList paths;
        bool image;
    } cases[] = {
        {nullptr, "/Controls", {}, false},
        {"", "/Controls", {}, false},
        {"/ImageFormat,/ImageMode,/GigE/StreamHold",
         "/ImageFormat/ROI",
         {"/ImageFormat", "/ImageMode", "/GigE/StreamHold"},
         true},
        {"/Controls/Gain,,", "/Controls", {"/Controls/Gain"}, false},
        // A name instead of a path: the written attribute's own category.
        {"FrameRate", "/Acquisition", {"/Acquisition"}, false},
        {"FrameRate,/Acquisition", "/Acquisition", {"/Acquisition"}, false},
        {"/", "/Stats", {"/"}, true},
        {"/Stats/Image", "/Stats", {"/Stats/Image"}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.impact ? row.impact : "(none)");
        EXPECT_EQ(ImpactPaths(row.impact, row.own), row.paths);
        EXPECT_EQ(ImpactsImage(row.impact), row.image);
    }
}

class AttrTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree = std::make_unique<CAttrTreeView>(&observer, nullptr);
        exposure = AddAttribute(tree->Root(), "/Controls/Exposure", "ExposureValue", "15000");
        gain = AddAttribute(tree->Root(), "/Controls/Gain", "GainValue", "0");
        // Rows need open parents and an exposed window before they have a rectangle that can be
        // clicked.
        tree->expandAll();
        tree->resize(400, 300);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    void Click(QTreeWidgetItem* item, int column, int x)
    {
        // The rectangle is in viewport coordinates, so the click must go to the viewport and not
        // to the tree itself.
        const QRect cell = tree->visualRect(tree->indexFromItem(item, column));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + x, cell.center().y()));
    }

    // Declared before the tree, which is given its address, so that it is destroyed after it.
    RecordingObserver observer;
    std::unique_ptr<CAttrTreeView> tree;
    QTreeWidgetItem* exposure = nullptr;
    QTreeWidgetItem* gain = nullptr;
};

TEST_F(AttrTreeViewTest, OnlyAClickOnTheNameSelectsAndOnlyAttributesAreReported)
{
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Attributes"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Values"));
    Click(exposure, 0, 3);
    EXPECT_EQ(tree->currentItem(), exposure);
    Click(gain, 1, 3); // on the value
    EXPECT_EQ(tree->currentItem(), exposure);
    Click(gain, 0, tree->columnWidth(0) - 10); // past the end of the name
    EXPECT_EQ(tree->currentItem(), exposure);
    Click(gain, 0, 2);
    EXPECT_EQ(tree->currentItem(), gain);
    Click(gain->parent(), 0, 2); // a category
    EXPECT_EQ(tree->currentItem(), gain->parent());
    EXPECT_EQ(observer.selected, (QStringList{"ExposureValue", "GainValue"}));
}

TEST_F(AttrTreeViewTest, ColumnsShareTheWidthAndScrollWithTheHeader)
{
    tree->resize(515, 300);
    // With a frame width of 1 this is 498, of which the name column gets 298, rounded down, and
    // the value column 200.
    const int width = 515 - 2 * tree->frameWidth() - 15;
    ASSERT_TRUE(PumpUntil([&] { return tree->columnWidth(0) + tree->columnWidth(1) == width; }));
    EXPECT_EQ(tree->columnWidth(0), width * 6 / 10);

    // A column dragged wider than the window: header and rows scroll together.
    tree->header()->resizeSection(1, 1200);
    QScrollBar* bar = tree->horizontalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return bar->maximum() > 0; })) << "no horizontal scrolling";
    EXPECT_EQ(bar->singleStep(), 15);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 30);
    EXPECT_EQ(tree->header()->offset(), 30);
    EXPECT_EQ(tree->visualRect(tree->indexFromItem(exposure, 1)).left(),
              tree->header()->sectionViewportPosition(1));
}

} // namespace
} // namespace orvisto::test
