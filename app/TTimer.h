#pragma once
// A timer with the rules the windows rely on: it fires only while enabled
// with an interval above 0; setting Enabled or Interval to the value it
// already has changes nothing; a new value starts the count anew.

#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, int intervalMs = 1000, bool enabled = true);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int intervalMs);

signals:
    void Timer();

private:
    void Restart();

    // A child of the timer object, so that tests can see whether it counts.
    QTimer timer_{this};
    bool enabled_;
    int interval_;
};
