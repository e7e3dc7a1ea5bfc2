#pragma once
#include <QDialog>

// The encoding password dialog.
class TFGetPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFGetPassword(QWidget* parent = nullptr);
};

extern TFGetPassword* FGetPassword;
