#pragma once
// Shared by the widget tests of the app: a quiet update list served on
// 127.0.0.1 (a main window starts the update download when it is created, and
// a failure of its secure connection shows an error box), answering modal
// boxes, and a test main that runs under the program's own application object
// and fails a test whose modal window stays unanswered.

#include "Application.h"
#include "ModalWatchdog.h"
#include "OptionValues.h"

#include "LocalHttpServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Serves a list that names no news page and no higher version, so that the
// notice stays silent, and points the download at it.
class QuietUpdateList {
public:
    QuietUpdateList()
        : server_([](const std::string&) -> std::optional<std::string> {
              const std::string body = "Quillmarrow|1.0.14||";
              return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
          })
    {
        qputenv("QUILLMARROW_UPDATE_URL",
                QByteArray("http://127.0.0.1:") + QByteArray::number(server_.Port()) + "/list.txt");
    }

private:
    LocalHttpServer server_;
};

// Calls `answer` with the modal window as soon as one is open; polls from the
// event loop of the modal window itself.
inline void WhenModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(10, qApp, [answer = std::move(answer)]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            WhenModal(std::move(answer));
    });
}

// What a message box showed when it was answered.
struct AnsweredBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    int buttons = 0;
};

// Answers the next modal message box with its first button and records it.
inline std::shared_ptr<AnsweredBox> AnswerNextMessageBox()
{
    auto seen = std::make_shared<AnsweredBox>();
    WhenModal([seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen->shown = true;
        seen->icon = box->icon();
        seen->text = box->text();
        seen->buttons = int(box->buttons().size());
        box->buttons().first()->click();
    });
    return seen;
}

// A test main under the program's application object, so that an error that
// escapes an event handler is reported as in the program.
#define QM_APP_TEST_MAIN(TestClass)                    \
    int main(int argc, char** argv)                    \
    {                                                  \
        MainUnitInitialization();                      \
        TQuillmarrowApplication application(argc, argv); \
        ModalWatchdog watchdog;                        \
        QuietUpdateList updateList;                    \
        TestClass test;                                \
        return QTest::qExec(&test, argc, argv);        \
    }
