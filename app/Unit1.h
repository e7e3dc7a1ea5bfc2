#pragma once
#include <QPointer>
#include <QWidget>

// A form created at start and never shown.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

// The test form, from the start of its construction until it is destroyed.
extern QPointer<TForm1> Form1;
