/*
 * Declares the news dialog and the global pointer its constructor sets.
 */
#pragma once
#include <QDialog>

// The news window.
class TFShowHTMLMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFShowHTMLMessage(QWidget* parent = nullptr);
};

extern TFShowHTMLMessage* FShowHTMLMessage;
