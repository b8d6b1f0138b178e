// The window as it opens: every control with its name, kind, caption, place and
// visibility, the COM menu, Timer1, and the start-up state.
#include "app/frm_main.h"
#include "app/widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace rqv5;

namespace {

// Converts twips to the pixel rectangle the tests expect, at 15 twips to a pixel with truncating
// integer division. For example, twips(600, 240, 1455, 375) gives a rectangle at (40, 16) of 97 by
// 25 pixels.
QRect twips(int l, int t, int w, int h) {
    return {l / 15, t / 15, w / 15, h / 15};
}

} // namespace

// Each test works on the frmMain held in window_. No window is shared between tests.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init before every test function and before every data row, so each one starts from
    // a newly built window. For example, the COM item one test checks is not seen by the next.
    void init() { window_ = std::make_unique<frmMain>(); }
    void cleanup() { window_.reset(); }

    // Only the close button is offered, and the client area is 160 by 111 pixels. The fixed border
    // is checked as equal minimum and maximum sizes once the window has been shown and exposed.
    void windowFrame() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("RQ-V5 ver 5.000"));
        const auto flags = window_->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window_->client->size(), QSize(160, 111));
        // Fixed border: the window cannot be resized.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QCOMPARE(window_->centralWidget(), window_->client);
    }

    // One row per control. The parent column defaults to "client". The rows for Frame1 and Frame2
    // children give positions inside their group box, not inside the client area.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("parent");

        // The row tag is the control's object name, so a failing row names its control, for
        // example "cmdMacro(2)".
        const auto row = [](const char* name, const char* kind, const QString& caption, QRect g, bool visible,
                            const char* parent = "client") {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(kind) << caption << g
                                << visible << QString::fromUtf8(parent);
        };
        row("Label1", "QLabel", "Ver 5.000", twips(600, 240, 1455, 375), true);
        row("cmdStart", "QPushButton", "Start", twips(480, 720, 1455, 495), true);
        row("bar", "QProgressBar", "", twips(120, 1320, 2175, 255), false);
        row("Text1", "QLineEdit", "", twips(1560, 2640, 1095, 270), false);
        row("Command11", "QPushButton", "Connect", twips(240, 1440, 1095, 375), false);
        row("Command8", "QPushButton", "Erase", twips(240, 1800, 1095, 375), false);
        row("Command9", "QPushButton", "Write", twips(240, 2160, 1095, 375), false);
        row("Command10", "QPushButton", "Disconnect", twips(240, 2520, 1095, 375), false);
        row("cmdCheckSum", "QPushButton", "CS", twips(3600, 120, 495, 495), false);
        row("txtCsStt", "QLineEdit", "E0000", twips(4200, 120, 615, 495), false);
        row("txtCsStp", "QLineEdit", "FFFFF", twips(4920, 120, 615, 495), false);
        // The indexed names are plain object names here; findChild matches the whole string,
        // parentheses included.
        row("cmdMacro(2)", "QPushButton", "マ", twips(120, 3240, 615, 615), false);
        row("cmdMacro(1)", "QPushButton", "マ", twips(7800, 1680, 615, 1455), false);
        row("cmdMacro(0)", "QPushButton", "マ", twips(7800, 120, 615, 1455), false);
        row("Command1", "QPushButton", "接続", twips(6720, 120, 975, 375), false);
        row("cmbErase", "QPushButton", "消去", twips(6720, 480, 975, 375), false);
        row("cmbWrite", "QPushButton", "書き込み", twips(6720, 840, 975, 375), false);
        row("cmbEnd", "QPushButton", "切断", twips(6720, 1200, 975, 375), false);
        row("Command4", "QPushButton", "接続", twips(6720, 1680, 975, 375), false);
        row("Command7", "QPushButton", "消去", twips(6720, 2040, 975, 375), false);
        row("Command6", "QPushButton", "書き込み", twips(6720, 2400, 975, 375), false);
        row("Command5", "QPushButton", "切断", twips(6720, 2760, 975, 375), false);
        row("Frame2", "QGroupBox", "ポートの制御", twips(3600, 960, 2535, 1335), false);
        // These rows expect visible even though Frame2 itself is hidden, because the check at the
        // visibility comparison is relative to the direct parent.
        row("port(0)", "QRadioButton", "L出力", twips(240, 240, 855, 255), true, "Frame2");
        row("port(1)", "QRadioButton", "H出力", twips(240, 480, 855, 255), true, "Frame2");
        row("port(2)", "QRadioButton", "入力", twips(240, 720, 855, 255), true, "Frame2");
        row("port(3)", "QRadioButton", "読む", twips(240, 960, 855, 255), true, "Frame2");
        row("txtPinNumber", "QLineEdit", "", twips(1200, 240, 1095, 375), true, "Frame2");
        row("Command2", "QPushButton", "GO", twips(1200, 720, 1095, 495), true, "Frame2");
        row("Text2", "QLineEdit", "Text2", twips(2640, 2640, 2775, 270), false);
        row("Frame1", "QGroupBox", "baud rate", twips(1920, 1560, 1455, 1095), false);
        row("optBPS(0)", "QRadioButton", "9600", twips(360, 240, 855, 255), true, "Frame1");
        row("optBPS(1)", "QRadioButton", "38400", twips(360, 480, 855, 255), true, "Frame1");
        row("optBPS(2)", "QRadioButton", "57600", twips(360, 720, 855, 255), true, "Frame1");
        row("Text3", "QLineEdit", "", twips(840, 960, 6615, 375), false);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(bool, visible);
        QFETCH(QString, parent);

        // findChild searches the whole widget tree of the window, so controls inside the group
        // boxes are found as well.
        auto* w = window_->findChild<QWidget*>(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        // inherits() compares by class name, so a subclass of the expected kind also passes. On
        // failure the message prints the actual class name.
        QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        // isVisibleTo(parent) ignores whether the parent is shown and does not need the window on
        // screen. That is why hidden frames can still report their children as visible.
        QCOMPARE(w->isVisibleTo(w->parentWidget()), visible);
        // The caption is read according to the widget's kind. QAbstractButton covers both push and
        // radio buttons. The progress bar matches no branch, so its empty caption is not compared.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(b->text(), caption);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            QCOMPARE(e->text(), caption);
        else if (auto* l = qobject_cast<QLabel*>(w))
            QCOMPARE(l->text(), caption);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            QCOMPARE(g->title(), caption);
    }

    // Only direct children of client that are actually visible after the window is exposed are
    // counted. The list is sorted case-sensitively, so capitals come first.
    void visibleToTheUser() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QStringList shown;
        for (auto* w : window_->client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                shown << w->objectName();
        shown.sort();
        QCOMPARE(shown, (QStringList{"Label1", "Line1", "cmdStart"}));
        // Line1 is not in the controls table, so its place is checked here.
        QCOMPARE(window_->Line1->geometry().top(), 0);
        QCOMPARE(window_->Line1->geometry().left(), 8);
    }

    // The progress bar runs from 0xC000 to 0xFFFF, that is 49152 to 65535. The baud choice at
    // index 2 is the 57600 button from the table.
    void startUpState() {
        QVERIFY(window_->cmdStart->isEnabled());
        QCOMPARE(window_->bar->minimum(), 0xC000);
        QCOMPARE(window_->bar->maximum(), 0xFFFF);
        QVERIFY(window_->optBPS[2]->isChecked());
        QVERIFY(window_->port[3]->isChecked());
        QCOMPARE(window_->hiddenActivateCounter, std::int16_t{0});
        QCOMPARE(window_->Text1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The embedded firmware is in memory before the window shows.
        MemoryImage expected;
        // The expected image comes from a separate call to LoadEmbeddedImage. Only the window's
        // own LoadError is required to be 0; the local loadError is not compared.
        ImageLineTable lines;
        std::int16_t loadError = -1;
        LoadEmbeddedImage(expected, lines, loadError);
        QVERIFY(window_->image == expected);
        QCOMPARE(window_->lines.ImageLineCount, lines.ImageLineCount);
        QCOMPARE(window_->LoadError, std::int16_t{0});

        // Timer1 is found by object name. It is a 5000 ms single-shot timer that is idle at start,
        // and the program's clock agrees it is not running.
        QTimer* timer = window_->findChild<QTimer*>(QStringLiteral("Timer1"));
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 5000);
        QVERIFY(!timer->isActive());
        QVERIFY(!window_->clock().timer1Running());
    }

    void fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("points");
        QTest::newRow("Label1") << "Label1" << 14.25;
        QTest::newRow("cmdStart") << "cmdStart" << 21.75;
    }

    // pointSizeF returns the requested size. QFontInfo reports the family actually resolved, so
    // the last comparison needs IPAPGothic installed on the machine running the test.
    void fonts() {
        QFETCH(QString, name);
        QFETCH(qreal, points);
        auto* w = window_->findChild<QWidget*>(name);
        QCOMPARE(w->font().pointSizeF(), points);
        QVERIFY(w->font().families().contains(QStringLiteral("IPAPGothic")));
        // On a machine without MS P Gothic the text is drawn in IPA P Gothic, whose
        // metrics match it.
        QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("IPAPGothic"));
    }

    // The menu bar holds one menu, COM, whose only entry is the COM port submenu. That submenu has
    // sixteen checkable items, mnuCom(1) to mnuCom(16), captioned COM1 to COM16.
    void menu() {
        auto* setting = window_->findChild<QMenu*>(QStringLiteral("mnuSetting"));
        auto* portMenu = window_->findChild<QMenu*>(QStringLiteral("mnuPort"));
        QVERIFY(setting && portMenu);
        QCOMPARE(setting->title(), QStringLiteral("COM"));
        QCOMPARE(portMenu->title(), QStringLiteral("COM port"));
        QCOMPARE(window_->menuBar()->actions().size(), 1);
        QCOMPARE(setting->actions().size(), 1);
        QCOMPARE(setting->actions().first()->menu(), portMenu);
        QCOMPARE(portMenu->actions().size(), 16);
        for (int n = 1; n <= 16; ++n) {
            QAction* a = portMenu->actions().at(n - 1);
            QCOMPARE(a->objectName(), QStringLiteral("mnuCom(%1)").arg(n));
            QCOMPARE(a->text(), QStringLiteral("COM%1").arg(n));
            QVERIFY(a->isCheckable());
            // Only COM1 is marked after start-up, although the stored layout marks COM3 too.
            QCOMPARE(a->isChecked(), n == 1);
        }
        QCOMPARE(window_->GetCOM(), std::int16_t{1});
    }

    // mnuCom is indexed from 1 to 16 here. With no item checked, GetCOM gives 17, one past the
    // last item.
    void portSelection() {
        window_->mnuCom[5]->trigger();
        QCOMPARE(window_->GetCOM(), std::int16_t{5});
        for (int n = 1; n <= 16; ++n)
            QCOMPARE(window_->mnuCom[n]->isChecked(), n == 5);

        // Clicking the marked item leaves it marked.
        window_->mnuCom[5]->trigger();
        QCOMPARE(window_->GetCOM(), std::int16_t{5});
        QVERIFY(window_->mnuCom[5]->isChecked());

        // mnuCom_Click is called directly with an item number and selects COM16 just as a trigger
        // would.
        window_->mnuCom_Click(16);
        QCOMPARE(window_->GetCOM(), std::int16_t{16});

        for (int n = 1; n <= 16; ++n)
            window_->mnuCom[n]->setChecked(false);
        QCOMPARE(window_->GetCOM(), std::int16_t{17});
    }

    // Resting on a COM item names the device behind it, looked up again each
    // time the menu opens.
    void comItemToolTips() {
        // The variable is set only around aboutToShow and removed before the comparison. The
        // tooltip must therefore be computed when the menu opens, and the second value shows it is
        // looked up again rather than kept.
        qputenv("RQV5_COM2", "/dev/pts/4");
        emit window_->mnuPort->aboutToShow();
        qunsetenv("RQV5_COM2");
        QCOMPARE(window_->mnuCom[2]->toolTip(), QStringLiteral("/dev/pts/4 — set by RQV5_COM2"));
        qputenv("RQV5_COM2", "/dev/pts/7");
        emit window_->mnuPort->aboutToShow();
        qunsetenv("RQV5_COM2");
        QCOMPARE(window_->mnuCom[2]->toolTip(), QStringLiteral("/dev/pts/7 — set by RQV5_COM2"));
    }

    // The sixteen items are one exclusive group, so every style draws them as a
    // choice of one; the group also allows none checked, which GetCOM gives as 17.
    void comItemsAreOneChoice() {
        QActionGroup* group = window_->mnuComGroup;
        QVERIFY(group);
        // ExclusiveOptional makes the items a choice of one while still allowing none at all to be
        // checked.
        QCOMPARE(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::ExclusiveOptional);
        QCOMPARE(group->actions().size(), 16);
        for (int n = 1; n <= 16; ++n) {
            QCOMPARE(group->actions().at(n - 1), window_->mnuCom[n]);
            QCOMPARE(window_->mnuCom[n]->actionGroup(), group);
        }
        QCOMPARE(group->checkedAction(), window_->mnuCom[1]);

        // Checking an item by itself unchecks the others, as a choice of one does.
        window_->mnuCom[9]->setChecked(true);
        QCOMPARE(group->checkedAction(), window_->mnuCom[9]);
        QVERIFY(!window_->mnuCom[1]->isChecked());
        QCOMPARE(window_->GetCOM(), std::int16_t{9});

        // A click on the checked item keeps it, through the menu's handler.
        window_->mnuCom[9]->trigger();
        QCOMPARE(group->checkedAction(), window_->mnuCom[9]);

        // Unchecking the only checked item leaves the group empty. The click on item 4 then marks
        // it again starting from none.
        window_->mnuCom[9]->setChecked(false);
        QCOMPARE(group->checkedAction(), nullptr);
        QCOMPARE(window_->GetCOM(), std::int16_t{17});
        window_->mnuCom_Click(4);
        QCOMPARE(group->checkedAction(), window_->mnuCom[4]);
    }

    // The new window is built while the old one, set to COM7, still exists. It must still start at
    // COM1, so the choice does not carry over to a new instance.
    void everyStartShowsCom1() {
        window_->mnuCom_Click(7);
        window_ = std::make_unique<frmMain>();
        QCOMPARE(window_->GetCOM(), std::int16_t{1});
    }

    void timerExpiresAfterFiveSeconds() {
        // The real Timer1 on the program's own clock: armed once, it stops itself.
        QTimer* timer = window_->Timer1;
        // With 50 ms instead of 5000, the 2000 ms retry window easily covers the timer stopping
        // itself. Disarming stops it at once.
        timer->setInterval(50); // the behaviour, not the length, is under test here
        window_->clock().armTimer1();
        QVERIFY(window_->clock().timer1Running());
        QTRY_VERIFY_WITH_TIMEOUT(!window_->clock().timer1Running(), 2000);
        window_->clock().armTimer1();
        window_->clock().disarmTimer1();
        QVERIFY(!window_->clock().timer1Running());
    }

private:
    // Created in init and destroyed in cleanup around every test function.
    std::unique_ptr<frmMain> window_;
};

// QTEST_MAIN builds the application object these widget tests need before any window is created.
QTEST_MAIN(WindowLayoutTest)
#include "tst_window_layout.moc"
