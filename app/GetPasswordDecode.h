#pragma once
#include <QDialog>

// The decoding password dialog.
class TGetPasswordDecode_Form : public QDialog {
    Q_OBJECT
public:
    explicit TGetPasswordDecode_Form(QWidget* parent = nullptr);
};

extern TGetPasswordDecode_Form* GetPasswordDecode_Form;
