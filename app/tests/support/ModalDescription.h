#pragma once
// How the test support names a modal window in a failure message.

#include <QByteArray>

class QWidget;

// Its class, its object name if any, its title and, for a message box, its text.
QByteArray DescribeModal(const QWidget* modal);
