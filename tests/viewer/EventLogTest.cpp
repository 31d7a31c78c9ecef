// The camera event log without a camera: the line format and time column,
// and the window fed through its library callback as the library would.
// Runs in a private, empty network namespace.
#include "ShellFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "EventLine.h"
#include "EventsFrame.h"
#include "EventsView.h"
#include "Icons.h"

namespace orvisto::test {
namespace {

// Tests the camera event log from the line format up to the window. Events are made from tick
// counts, the clock turns them into seconds since the first one, and the line and the queue are
// checked on their own first. The window tests then call the library callback directly, which
// queues the events, and pump the event loop, which turns the queue into list lines. One tick
// counter runs on through a test, so the expected time column follows from how many events went
// before: with no tick frequency, each adds 10.00.
sTcCameraEvent Event(std::uint64_t ticks, std::uint32_t id = 40000, std::uint32_t word = 0)
{
    sTcCameraEvent event{};
    event.Id = id;
    event.TimeLow = static_cast<std::uint32_t>(ticks);
    event.TimeHigh = static_cast<std::uint32_t>(ticks >> 32);
    event.Words[0] = word;
    return event;
}

// The time column of each event, in order, from a fresh clock.
std::vector<QString> Times(double frequency, const std::vector<std::uint64_t>& ticks)
{
    // The clock keeps its reference between calls, so each case needs one of its own and its
    // events have to be passed in order.
    CEventClock clock(frequency);
    std::vector<QString> times;
    for (std::uint64_t tick : ticks) {
        const sTcCameraEvent event = Event(tick);
        times.push_back(EventLine(clock.Elapsed(EventTimestamp(event)), event).left(10));
    }
    return times;
}

TEST(EventLine, TimeColumnCountsSecondsFromTheFirstEventShown)
{
    // Seconds are the difference to the reference divided by the frequency: (7500 - 5000) / 1000
    // is 2.50. With a first stamp of 0, the 3000 becomes the reference and also shows 0.00, so
    // 4000 shows 1.00. In the high word case the first stamp has a low word of 0; read without its
    // high word it would be no reference, and the second line would show 0.00 and not 1.50.
    const struct {
        const char* what;
        double frequency;
        std::vector<std::uint64_t> ticks;
        std::vector<const char*> times;
    } cases[] = {
        {"1000 ticks a second", 1000, {5000, 7500}, {"      0.00", "      2.50"}},
        {"a first stamp of 0 is no reference",
         1000,
         {0, 3000, 4000},
         {"      0.00", "      0.00", "      1.00"}},
        {"the high word counts",
         1000,
         {0x100000000ull, 0x100000000ull + 1500},
         {"      0.00", "      1.50"}},
        {"older than the reference", 1000, {5000, 4000}, {"      0.00", "     -1.00"}},
        {"no frequency: raw ticks", 0, {100, 350}, {"      0.00", "    250.00"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::vector<QString> times = Times(row.frequency, row.ticks);
        ASSERT_EQ(times.size(), row.times.size());
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i], QLatin1String(row.times[i])) << i;
    }
}

TEST(EventLine, IdAndFourWordsInUpperCaseHexadecimal)
{
    sTcCameraEvent event = Event(0, 40001);
    const std::uint32_t words[] = {1, 2, 0xDEADBEEF, 4};
    std::memcpy(event.Words, words, sizeof words);
    EXPECT_EQ(EventLine(2.5, event),
              QStringLiteral("      2.50 : 40001 [0x00000001,0x00000002,0xDEADBEEF,0x00000004]"));
}

TEST(EventQueue, APausedLogKeepsTheNewestEventsUpToItsCapacity)
{
    const std::size_t capacity = CEventQueue::kCapacity;
    // The two ways to overflow: many small batches that add up past the capacity, and a single
    // batch that is too big by itself.
    const struct {
        std::size_t batch; // events per callback
        std::size_t total;
    } cases[] = {{1000, capacity + 5000}, {capacity + 7, capacity + 7}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "batches of " << row.batch);
        CEventQueue queue;
        std::vector<sTcCameraEvent> events;
        for (std::size_t i = 0; i < row.total; ++i)
            events.push_back(Event(i + 1));
        for (std::size_t first = 0; first < row.total; first += row.batch) {
            const std::size_t count = std::min(row.batch, row.total - first);
            ASSERT_TRUE(queue.Append(&events[first], static_cast<std::uint32_t>(count)));
        }
        const std::vector<sTcCameraEvent> kept = queue.TakeAll();
        ASSERT_EQ(kept.size(), capacity);
        // Stamps run from 1 to the total, so dropping the oldest leaves the total minus the
        // capacity, plus one, in front: 8 when there are 7 too many.
        EXPECT_EQ(EventTimestamp(kept.front()), row.total - capacity + 1);
        EXPECT_EQ(EventTimestamp(kept.back()), row.total);
        EXPECT_EQ(queue.Size(), 0u);
    }
}

class EventLogTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::strcpy(info.SerialString, "02-2100A-01234");
        std::strcpy(info.DisplayName, "cam");
        // No camera: no tick frequency (raw ticks) and no registration.
        window = new CEventsFrame(main, nullptr);
        ASSERT_TRUE(window->Create(&info));
        window->Show(WindowIcon(kIconEvents));
    }
    void TearDown() override
    {
        // Null if the window is already gone. The pump that follows deletes a window still closing
        // before the base takes down the rest.
        if (window)
            window->RequestClose();
        Pump();
        ShellTest::TearDown();
    }

    // One callback, as the library's event thread makes it.
    void Deliver(std::vector<sTcCameraEvent> events)
    {
        // The static callback gets the window as its context. The events are gone once this
        // returns, so the window has to keep a copy.
        CEventsFrame::OnCameraEvents(window, nullptr, events.data(),
                                     static_cast<std::uint32_t>(events.size()));
    }
    // `count` events, 10 ticks apart, continuing from the last.
    void DeliverBatch(int count)
    {
        std::vector<sTcCameraEvent> events;
        // The counter moves on after each event, so it holds the next stamp and the last one sent
        // is 10 less.
        for (int i = 0; i < count; ++i, ticks += 10)
            events.push_back(Event(ticks));
        Deliver(events);
    }
    QListWidget& List() { return *window->View()->List(); }
    QString LastLine() { return List().item(List().count() - 1)->text(); }

    sTcCameraInfo info{};
    QPointer<CEventsFrame> window;
    // Not 0, because a stamp of 0 would not be taken as the time reference.
    std::uint64_t ticks = 1000;
};

TEST_F(EventLogTest, FixedSizeWindowWithItsControls)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("02-2100A-01234 (cam) - Events"));
    EXPECT_EQ(window->Kind(), kKindEvents);
    EXPECT_EQ(window->size(), QSize(450, 310));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    CEventsView* view = window->View();
    EXPECT_EQ(view->objectName(), QStringLiteral("eventsview"));
    EXPECT_EQ(view->ClearButton()->text(), QStringLiteral("Clear"));
    EXPECT_EQ(view->PauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(view->AutoScrollBox()->isChecked());
    EXPECT_EQ(List().count(), 0);
}

TEST_F(EventLogTest, EventsFromAnotherThreadShowAsLinesWithTheNewestSelected)
{
    // The thread is joined before anything is pumped, so the lines appear only when this thread
    // handles what the other one queued.
    std::thread library([&] { Deliver({Event(5000, 40000, 7), Event(7500, 40001, 8)}); });
    library.join();
    ASSERT_TRUE(PumpUntil([&] { return List().count() == 2; }));
    EXPECT_EQ(List().item(0)->text(),
              QStringLiteral("      0.00 : 40000 [0x00000007,0x00000000,0x00000000,0x00000000]"));
    EXPECT_EQ(List().item(1)->text(),
              QStringLiteral("   2500.00 : 40001 [0x00000008,0x00000000,0x00000000,0x00000000]"));
    EXPECT_EQ(List().currentRow(), 1);

    // Without auto-scroll the selection stays where it was.
    QTest::mouseClick(window->View()->AutoScrollBox(), Qt::LeftButton);
    ASSERT_FALSE(window->View()->AutoScrollBox()->isChecked());
    DeliverBatch(3);
    Pump();
    EXPECT_EQ(List().count(), 5);
    EXPECT_EQ(List().currentRow(), 1);
}

TEST_F(EventLogTest, MoreThan2000LinesAreEmptiedBeforeTheNextBatch)
{
    // The length is compared before a batch is added: 2000 is not over the limit, so one more
    // makes 2001, and the next event then finds 2001 and starts again at 1.
    const struct {
        int before;
        int batch;
        int after;
    } cases[] = {
        {2000, 1, 2001}, // at the cap: kept
        {2001, 1, 1},    // past it: emptied first
        {2001, 5, 5},
        {0, 2500, 2500}, // one batch is never cut
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.before << " lines, batch of " << row.batch);
        List().clear();
        DeliverBatch(row.before);
        // Shows the first lines before the batch comes; otherwise both could be handled together
        // as one batch.
        Pump();
        ASSERT_EQ(List().count(), row.before);
        DeliverBatch(row.batch);
        Pump();
        EXPECT_EQ(List().count(), row.after);
        EXPECT_EQ(List().currentRow(), row.after - 1);
    }
    // The time column runs on across the emptying: the reference is the
    // very first event (tick 1000, 10 ticks apart).
    EXPECT_EQ(LastLine().left(10),
              QString::asprintf("% 10.2f", static_cast<double>(ticks - 10 - 1000)));
}

TEST_F(EventLogTest, PauseKeepsEventsQueuedAndResumeShowsThemAtOnce)
{
    DeliverBatch(1);
    Pump();
    ASSERT_EQ(List().count(), 1);
    QPushButton* pause = window->View()->PauseButton();
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(window->IsPaused());
    EXPECT_EQ(pause->text(), QStringLiteral("Resume"));
    for (int i = 0; i < 3; ++i)
        DeliverBatch(1);
    Pump();
    EXPECT_EQ(List().count(), 1);
    EXPECT_EQ(window->QueuedEvents(), 3u);

    // Resuming shows them before any further message arrives.
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(window->IsPaused());
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    EXPECT_EQ(List().count(), 4);
    EXPECT_EQ(window->QueuedEvents(), 0u);
    EXPECT_EQ(LastLine().left(10), QStringLiteral("     30.00"));
}

TEST_F(EventLogTest, ClearEmptiesTheListButKeepsTheTimeReference)
{
    DeliverBatch(2);
    Pump();
    QTest::mouseClick(window->View()->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(List().count(), 0);
    DeliverBatch(1);
    Pump();
    ASSERT_EQ(List().count(), 1);
    // Ticks 1000 and 1010 went before, so 1020 shows 20.00; a reference lost with the lines would
    // give 0.00.
    EXPECT_EQ(LastLine().left(10), QStringLiteral("     20.00"));
}

TEST_F(EventLogTest, AClosingWindowTakesNoFurtherEvents)
{
    window->RequestClose(); // the object itself goes with the next pump
    // The object must still exist here, so that the callback meets a window that is closing and
    // not one already deleted.
    ASSERT_FALSE(window.isNull());
    DeliverBatch(2);
    EXPECT_EQ(window->QueuedEvents(), 0u);
    Pump();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace orvisto::test
