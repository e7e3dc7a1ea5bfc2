// A second process for the start-up tests: the program's own start up to its
// windows, then, as one JSON object on stdout, what Qt was given of the
// command line, what the program keeps of it (also as the bytes of each
// argument, in hexadecimal), the platform and the layout direction. Ends as
// the program does when it has no display.

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

#include "FileNameBytes.h"
#include "OptionValues.h"
#include "StartUp.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<TQuillmarrowApplication> application = StartApplication(argc, argv);
    if (!application)
        return EXIT_FAILURE;
    QJsonArray argumentBytes;
    for (const QString& argument : CommandLineArguments)
        argumentBytes << QString::fromLatin1(FileNameBytes(argument).toHex());
    const QJsonObject report{
        {"qtArguments", QJsonArray::fromStringList(QCoreApplication::arguments())},
        {"programArguments", QJsonArray::fromStringList(CommandLineArguments)},
        {"programArgumentBytes", argumentBytes},
        {"platform", QGuiApplication::platformName()},
        {"rightToLeft", QGuiApplication::layoutDirection() == Qt::RightToLeft},
    };
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    return EXIT_SUCCESS;
}
