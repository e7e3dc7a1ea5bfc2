/*
 * Starts the update download in the background and, once the message timer fires, brings up the
 * news button when the published values carry an information address. The button blinks when that
 * address differs from the one stored under RZ73, and a higher published version prompts an offer
 * to open it. Clicking the button stops the blink and shows the HTML message window.
 */
#include "ZazavAredideForm.h"

#include "About.h"
#include "CallURLBrowser.h"
#include "CompareVersions.h"
#include "Controls.h"
#include "DownloadErrorBox.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "ShowHTMLMessages.h"
#include "TTimer.h"
#include "UpdateDownload.h"

#include <QCoreApplication>

void TZazavAredideForm::StartUpdateDownload()
{
    const std::shared_ptr<TUpdateDownload> download =
        StartUpdateDownloadThread(UpdateListAddress(), QueueDownloadErrorBox);
    SetCurrentUpdateDownload(download);
    // Exit never waits for the download: closing it aborts the transfer and
    // keeps a late error away from windows that are gone.
    const auto close = [download] { download->Close(); };
    // The destroyed connection has no context object, so it fires even while the window is being
    // torn down.
    connect(this, &QObject::destroyed, close);
    connect(qApp, &QCoreApplication::aboutToQuit, this, close);
}

void TZazavAredideForm::TimerShowMesageTimer()
{
    // Turned off before the question box opens, because its event loop could otherwise fire the
    // timer again and ask twice.
    TimerShowMesage->SetEnabled(false);
    const TUpdateValues values = PublishedUpdateValues();
    if (!values.InfoURL.isEmpty()) {
        iniFile_ = CreateIniFile(QStringLiteral("RZ73"));
        const QString previous = iniFile_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString());
        // Remembered now, whether or not the news button is ever clicked.
        iniFile_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), values.InfoURL);
        if (values.InfoURL != previous)
            TimerBlink->SetEnabled(true);
        SB_UpdateDisp->setVisible(true);
        Image9->setVisible(true);
    }
    // The offer comes only for Higher; an equal or lower published version asks nothing.
    if (CompareVersions(values.NewVersion, QString::fromLatin1(ProgramVersion)) == TVersionOrder::Higher) {
        if (AskYesNo(this, QStringLiteral("Updated version available. Do you want to update?")))
            CallBrowser::Open(values.InfoURL);
    }
}

void TZazavAredideForm::TimerBlinkTimer()
{
    // Each tick swaps the two pictures: a shown Image9 turns hidden while Image10 appears, and the
    // next tick turns them back.
    const bool noteShown = !Image9->isHidden();
    Image9->setVisible(!noteShown);
    Image10->setVisible(noteShown);
}

void TZazavAredideForm::SB_UpdateDispClick()
{
    // Leaves the plain note picture steady whether or not there is news to show.
    TimerBlink->SetEnabled(false);
    SB_UpdateDisp->setVisible(true);
    Image9->setVisible(true);
    Image10->setVisible(false);
    if (PublishedUpdateValues().InfoURL.isEmpty())
        return;
    // The window is made on first need; the next line uses FShowHTMLMessage, so MakeWindow must
    // set it.
    if (!FShowHTMLMessage)
        MakeWindow<TFShowHTMLMessage>();
    FShowHTMLMessage->exec();
}
