#pragma once
#include <QWidget>

// The progress window of one run.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget* parent = nullptr);
};
