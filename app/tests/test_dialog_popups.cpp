// A dialog closes whole: when it is hidden, the popups opened from it (its
// completers' lists, menus of its widgets however deep) go with it, and the
// popups of other windows stay.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <memory>

#include "AppTestMain.h"
#include "DialogPopups.h"

class TestDialogPopups : public QObject {
    Q_OBJECT
private slots:
    void popupsOpenedFromTheDialogCloseWithIt()
    {
        QWidget mainWindow;
        mainWindow.resize(400, 300);
        mainWindow.show();
        QDialog dialog(&mainWindow);
        auto* field = new QLineEdit(&dialog);
        auto* completer = new QCompleter(QStringList{"apple.png", "apricot.png"}, &dialog);
        field->setCompleter(completer);
        auto* inner = new QWidget(&dialog);
        auto* deepMenu = new QMenu(inner);
        deepMenu->addAction("deep");
        QMenu mainMenu(&mainWindow);
        mainMenu.addAction("main");
        auto closer = std::make_unique<DialogPopupsCloser>();
        qApp->installEventFilter(closer.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        mainMenu.popup(QPoint(10, 10));
        deepMenu->popup(QPoint(30, 30));
        completer->setCompletionPrefix("ap");
        completer->complete();
        QVERIFY(completer->popup()->isVisible());
        QVERIFY(deepMenu->isVisible());
        QVERIFY(mainMenu.isVisible());

        dialog.hide();
        QVERIFY2(!completer->popup()->isVisible(), "the completion list outlived its dialog");
        QVERIFY2(!deepMenu->isVisible(), "a menu of a widget inside the dialog outlived it");
        QVERIFY2(mainMenu.isVisible(), "a menu of the main window closed with a dialog");
        mainMenu.hide();
    }

    // A dialog laid inside another window as a widget is no window: hiding
    // it is no closing, and the popups stay.
    void dialogInsideAWindowLeavesThePopups()
    {
        QWidget mainWindow;
        mainWindow.resize(400, 300);
        auto* embedded = new QDialog(&mainWindow);
        embedded->setWindowFlags(Qt::Widget);  // QDialog's constructor makes every dialog a window
        auto* menu = new QMenu(embedded);
        menu->addAction("kept");
        auto closer = std::make_unique<DialogPopupsCloser>();
        qApp->installEventFilter(closer.get());
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QVERIFY(!embedded->isWindow());
        menu->popup(QPoint(10, 10));
        QVERIFY(menu->isVisible());
        embedded->hide();
        QVERIFY2(menu->isVisible(), "hiding a dialog that is no window closed a popup");
        menu->hide();
    }
};

QM_APP_TEST_MAIN(TestDialogPopups)
#include "test_dialog_popups.moc"
