#pragma once
// The real main window for the picture command tests, with fresh shared
// values and a folder for the pictures.

#include "ZazavAredideForm.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class MainWindowFixture {
public:
    MainWindowFixture();
    // Empties the folder through the names' bytes: Qt cannot remove a file
    // whose name is not UTF-8.
    ~MainWindowFixture();

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Writes a picture file for the test and answers its path.
    QString WritePicture(const QString& name, const QImage& image);

    QTemporaryDir dir;
    std::unique_ptr<TZazavAredideForm> form;
};
