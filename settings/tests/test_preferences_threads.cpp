// The preference domain is shared by the whole process; stores on several
// threads that keep to sections of their own lose nothing.
#include <thread>
#include <vector>

#include "PreferencesFixture.h"

using PreferencesThreads = PreferencesFixture;

TEST_F(PreferencesThreads, StoresOnSeveralThreadsKeepEveryValue)
{
    constexpr int threadCount = 4, valueCount = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t) {
        writers.emplace_back([t] {
            const std::unique_ptr<TCustomIniFile> own = CreateIniFile(QString());
            for (int v = 0; v < valueCount; ++v)
                own->WriteInteger(QStringLiteral("Thread%1").arg(t), QString::number(v), t * 1000 + v);
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    Restart();
    for (int t = 0; t < threadCount; ++t) {
        for (int v = 0; v < valueCount; ++v)
            EXPECT_EQ(store_->ReadInteger(QStringLiteral("Thread%1").arg(t), QString::number(v), -1), t * 1000 + v);
    }
}
