#pragma once
// The about box: logo, name, version and contact lines. At start it shows
// itself as a splash and closes itself AboutAutoCloseMs after it becomes
// active; the Info command shows it modally with no auto-close.

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class TTimer;
class TURLLabel;

class TFrAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrAbout(QWidget* parent = nullptr);

    void FormCreate();
    void FormActivate();
    void FormResize();
    void Timer1Timer();

    static constexpr int FixedWidth = 301;
    static constexpr int FixedHeight = 420;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* ImageViewer1 = nullptr;
    QLabel* Lb_NomeApp = nullptr;
    QLabel* Lb_Versione = nullptr;
    QLabel* Lb_ContctInf = nullptr;
    TURLLabel* URL_RZ73 = nullptr;
    QLabel* Lb_InfoMail = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lb_RightsReseved = nullptr;
    TTimer* Timer1 = nullptr;
};

// The about box, from the start of its construction until it is destroyed.
extern QPointer<TFrAbout> FrAbout;

// The program's own version; a listed update above it brings the update question.
inline constexpr char ProgramVersion[] = "1.0.14";

// "1.0.14 DeskTop": the program's version and edition.
QString GetAppVersionStr();
