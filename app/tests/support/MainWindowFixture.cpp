/*
 * Builds the real main window with fresh shared values, turns off its update-notice timer and
 * waits until it is exposed; teardown destroys the window first, then empties the picture folder
 * through the names' bytes.
 */
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "PictureFiles.h"
#include "NamedFiles.h"
#include "OptionValues.h"
#include "TTimer.h"

#include <QTest>

MainWindowFixture::MainWindowFixture()
{
    MainUnitInitialization();
    form = std::make_unique<TZazavAredideForm>();
    // The update notice is not under test here.
    Control<TTimer>(*form, "TimerShowMesage")->SetEnabled(false);
    form->show();
    // On failure QVERIFY returns from the constructor, leaving the window shown but the test
    // failed.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

MainWindowFixture::~MainWindowFixture()
{
    form.reset();
    RemoveNamedFolderContent(dir.path());
}

QString MainWindowFixture::WritePicture(const QString& name, const QImage& image)
{
    SaveImageFile(image, Path(name));
    return Path(name);
}
