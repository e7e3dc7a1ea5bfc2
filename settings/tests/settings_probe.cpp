// A second process that uses the user's preferences:
//   settings_probe write SECTION KEY VALUE
//   settings_probe read SECTION KEY          prints the value
//   settings_probe save-loop SECTION KEY N A B
//                                  writes A and B, each repeated N times, in turn until killed
#include <QTextStream>
#include <cstdio>

#include "IniFile.h"

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromUtf8(argv[i]);
        return list;
    }();
    const std::unique_ptr<TCustomIniFile> store = CreateIniFile(QString());
    if (args.size() == 4 && args[0] == QLatin1String("write")) {
        store->WriteString(args[1], args[2], args[3]);
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("read")) {
        QTextStream(stdout) << store->ReadString(args[1], args[2], QStringLiteral("<missing>"));
        return 0;
    }
    if (args.size() == 6 && args[0] == QLatin1String("save-loop")) {
        const int times = args[3].toInt();
        const QString values[] = {args[4].repeated(times), args[5].repeated(times)};
        std::puts("saving");
        std::fflush(stdout);
        for (unsigned long turn = 0;; ++turn)
            store->WriteString(args[1], args[2], values[turn % 2]);
    }
    std::fputs("usage: settings_probe write|read|save-loop ...\n", stderr);
    return 2;
}
