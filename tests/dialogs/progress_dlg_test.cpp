// The progress windows: the percentage and its bar after each step (kept
// across repaints), a total of 0, the reset by a step of size 0, the
// advance inside a file, the tape file counter, and that neither Escape nor
// the close box ends a window while the restore runs.
#include "dialogs/progress_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include "dialogs/progress_bar_pane.h"
#include "dialogs/tape_progress_dlg.h"
#include "recovery/progress_meter.h"
#include "tests/dialogs/dialogs_test_env.h"
#include "ui/resource_ids.h"

namespace {

using dialogstest::PaintCounter;

// Opens the progress windows without a modal loop, feeds them the calls a restore makes, and reads
// back the texts, the bar's rectangle and the painted pixels. Step counts half of the new file as
// done and then adds its full size to the running total, which the caller owns and the window
// changes by reference. Advance replaces that half by the bytes really copied. The tape window
// shares a file counter with its caller in the same way.
const QColor kBlue(0, 0, 255);

class ProgressDlgTest : public dialogstest::DialogsTest {
  protected:
    // Returns the pane as the window shows it now, painted from the window.
    static QImage Shown(dialogs::CProgressDlg& dlg) {
        // The whole window is painted and the pane cut out of it, so anything drawn over the pane
        // would show as well. The cut uses widget coordinates as pixels, which fits a device pixel
        // ratio of 1.
        dialogs::CProgressBarPane* pane = dlg.Bar();
        const QPoint at = pane->mapTo(&dlg, QPoint(0, 0));
        return dlg.grab().toImage().copy(QRect(at, pane->size()));
    }
    // Returns how many pixels of row y of image are pure blue.
    static int BlueIn(const QImage& image, int y) {
        int blue = 0;
        // Adds 1 for each exact match, so the black outline and any blended shade do not count.
        for (int x = 0; x < image.width(); ++x) blue += QColor(image.pixel(x, y)) == kBlue;
        return blue;
    }
    static std::string Text(ui::CDialog& dlg, int id) {
        return dlg.GetDlgItemText(id).toStdString();
    }
    // Passed to the dialogs by reference. Each test gets a new fixture, so it starts from 0.
    uint64_t running = 0;
};

TEST_F(ProgressDlgTest, StepsShowTheHalfDoneFileInPercentAndBar) {
    dialogs::CProgressDlg dlg(nullptr, 1000, running);
    ASSERT_TRUE(dlg.Create());
    ASSERT_NE(dlg.Bar(), nullptr);
    dialogs::CProgressBarPane& bar = *dlg.Bar();
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "0%");
    EXPECT_TRUE(bar.BarRect().isEmpty());

    dlg.Step("/backup/a", "/db/a", 400);
    EXPECT_EQ(Text(dlg, ids::kIdProgressSource), "/backup/a");
    EXPECT_EQ(Text(dlg, ids::kIdProgressTarget), "/db/a");
    // Half of the 400 bytes: 200 of 1000.
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "20%");
    const int inner = bar.width() - 1;
    QRect rect = bar.BarRect();
    EXPECT_EQ(rect.left(), 1);
    EXPECT_EQ(rect.top(), 1);
    // bottom() is the last row inside the rectangle, so height - 2 leaves one row free below, like
    // the one above.
    EXPECT_EQ(rect.bottom(), bar.height() - 2);
    EXPECT_EQ(rect.width(), inner / 5);
    EXPECT_EQ(rect.width(), recovery::BarWidth(inner, 20.0f));

    QImage shown = Shown(dlg);
    const int mid = bar.height() / 2;
    EXPECT_EQ(QColor(shown.pixel(rect.left(), mid)), QColor(Qt::black)) << "no outline";
    EXPECT_EQ(QColor(shown.pixel(rect.right(), mid)), QColor(Qt::black)) << "no outline";
    EXPECT_EQ(QColor(shown.pixel(rect.center().x(), rect.top())), QColor(Qt::black));
    // The outline takes one pixel at each end of the row, and the rest must be filled.
    EXPECT_EQ(BlueIn(shown, mid), rect.width() - 2);
    EXPECT_NE(QColor(shown.pixel(rect.right() + 1, mid)), kBlue);

    dlg.Step("/backup/b", "/db/b", 600);
    // The 400 bytes of the first file plus half of 600 make 700 of 1000.
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "70%");
    EXPECT_EQ(bar.BarRect().width(), recovery::BarWidth(inner, 70.0f));
    EXPECT_EQ(running, 1000u);
}

TEST_F(ProgressDlgTest, TheBarSurvivesARepaint) {
    dialogs::CProgressDlg dlg(nullptr, 1000, running);
    ASSERT_TRUE(dlg.Create());
    dlg.Step("/backup/a", "/db/a", 400);
    // Hiding, showing and updating force a fresh paint, so the bar must be drawn from kept state
    // and not just once by the step.
    dlg.hide();
    dlg.show();
    dlg.update();
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    const QImage shown = Shown(dlg);
    EXPECT_EQ(BlueIn(shown, dlg.Bar()->height() / 2), dlg.Bar()->BarRect().width() - 2);
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "20%");
}

TEST_F(ProgressDlgTest, EachStepPaintsTheBarAtOnce) {
    dialogs::CProgressDlg dlg(nullptr, 1000, running);
    ASSERT_TRUE(dlg.Create());
    // Handles the paints left over from opening first, so that the counter sees only those the
    // calls below cause.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    PaintCounter counter;
    dlg.Bar()->installEventFilter(&counter);
    // No event loop runs between the steps of a copy.
    dlg.Step("/backup/a", "/db/a", 400);
    EXPECT_GT(counter.paints, 0) << "the bar was not painted by the step";
    const int afterFirst = counter.paints;
    // 200 bytes are the half that the step already assumed, yet the bar must be painted again.
    dlg.Advance(200);
    EXPECT_GT(counter.paints, afterFirst) << "the bar was not painted by the advance";
}

TEST_F(ProgressDlgTest, ATotalOfZeroShowsZeroPercentAndNoBar) {
    dialogs::CProgressDlg dlg(nullptr, 0, running);
    ASSERT_TRUE(dlg.Create());
    // The percentage cannot be computed by dividing by the total here, so it has to stay at 0.
    dlg.Step("/backup/a", "/db/a", 500);
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "0%");
    EXPECT_TRUE(dlg.Bar()->BarRect().isEmpty());
    EXPECT_EQ(BlueIn(Shown(dlg), dlg.Bar()->height() / 2), 0);
}

TEST_F(ProgressDlgTest, AStepOfSizeZeroOnlyResetsTheRunningTotal) {
    dialogs::CProgressDlg dlg(nullptr, 1000, running);
    ASSERT_TRUE(dlg.Create());
    dlg.Step("/backup/a", "/db/a", 400);
    dlg.Step("", "", 0);
    EXPECT_EQ(running, 0u);
    EXPECT_EQ(Text(dlg, ids::kIdProgressSource), "/backup/a");
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "20%");
    // Half of 400 gives 20% again. Had the old 400 stayed in the total, this would show 60%.
    dlg.Step("/backup/b", "/db/b", 400);  // counts from 0 again
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "20%");
}

TEST_F(ProgressDlgTest, MoreThanTheTotalRunsPastOneHundred) {
    dialogs::CProgressDlg dlg(nullptr, 100, running);
    ASSERT_TRUE(dlg.Create());
    dlg.Step("/backup/a", "/db/a", 300);
    // Half of 300 is 150 against a total of 100. Neither the text nor the rectangle is capped, so
    // the bar reaches past the pane's right edge.
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "150%");
    EXPECT_GT(dlg.Bar()->BarRect().right(), dlg.Bar()->width());
}

TEST_F(ProgressDlgTest, AdvanceMovesOnInsideTheFile) {
    dialogs::CProgressDlg dlg(nullptr, 1000, running);
    ASSERT_TRUE(dlg.Create());
    dlg.Step("/backup/a", "/db/a", 400);
    const int before = dlg.Bar()->BarRect().width();
    dlg.Advance(400);  // the whole file copied: where the next one starts
    // The real 400 of 1000 bytes replace the 200 assumed by the step.
    EXPECT_EQ(Text(dlg, ids::kIdProgressPercent), "40%");
    EXPECT_GT(dlg.Bar()->BarRect().width(), before);
}

TEST_F(ProgressDlgTest, EscapeAndTheCloseBoxDoNotEndTheWindows) {
    uint32_t counter = 0;
    dialogs::CProgressDlg copy(nullptr, 1000, running);
    dialogs::CTapeProgressDlg tape(nullptr, counter);
    // The casts give both windows one element type, which the braced list needs.
    for (ui::CDialog* dlg : {static_cast<ui::CDialog*>(&copy), static_cast<ui::CDialog*>(&tape)}) {
        SCOPED_TRACE(dlg->TemplateId());
        ASSERT_TRUE(dlg->Create());
        testsupport::PressKey(dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible());
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
    }
}

TEST_F(ProgressDlgTest, TapeWindowCountsOnAndShowsTheBytesOfTheFile) {
    uint32_t counter = 6;  // what an earlier restore of the run left
    dialogs::CTapeProgressDlg dlg(nullptr, counter);
    ASSERT_TRUE(dlg.Create());
    dlg.NextFile();
    EXPECT_EQ(Text(dlg, ids::kIdTapeFileCounter), "7");
    EXPECT_EQ(Text(dlg, ids::kIdTapeFileBytes), "0 B") << "a file begun shows what is done of it";
    // 13107 / 1024 is 12.7998, rounded to 12.8 KiB.
    dlg.Advance(13107, 512 * 1024 * 1024ull);
    EXPECT_EQ(Text(dlg, ids::kIdTapeFileBytes), "12.8 KiB of 512.0 MiB");
    dlg.NextFile();
    EXPECT_EQ(Text(dlg, ids::kIdTapeFileCounter), "8");
    EXPECT_EQ(Text(dlg, ids::kIdTapeFileBytes), "0 B") << "the bytes of the last file stayed";
    EXPECT_EQ(counter, 8u);
}

TEST(ByteSizeText, PicksTheUnit) {
    struct Case {
        uint64_t size;
        const char* text;
    };
    // The size is divided by 1024 while a larger unit is left: 13107200 / 1048576 is 12.5 MiB.
    // Plain bytes have no decimal, so 1023 stays "1023 B". TiB is the largest unit, so 5 << 50
    // becomes 5 * 1024 = 5120.0 TiB.
    for (const Case& c :
         {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KiB"}, Case{1536, "1.5 KiB"},
          Case{13107200, "12.5 MiB"}, Case{3ull << 30, "3.0 GiB"}, Case{5ull << 40, "5.0 TiB"},
          Case{5ull << 50, "5120.0 TiB"}}) {
        EXPECT_EQ(dialogs::ByteSizeText(c.size).toStdString(), c.text) << c.size;
    }
}

}  // namespace
