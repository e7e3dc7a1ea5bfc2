#pragma once
// Reading helpers shared by the picture data checks.

#include <QIODevice>
#include <QString>
#include <QtEndian>

#include "PictureRefusal.h"

// Puts the device back where it was when the check is done.
class PositionKeeper {
public:
    explicit PositionKeeper(QIODevice& device) : device_(device), position_(device.pos()) {}
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;
    ~PositionKeeper() { device_.seek(position_); }

private:
    QIODevice& device_;
    qint64 position_;
};

// Reads a device byte by byte through a buffer of its own.
class ByteReader {
public:
    explicit ByteReader(QIODevice& device) : device_(device) {}

    bool Next(quint8& byte)
    {
        if (at_ == chunk_.size()) {
            chunk_ = device_.read(ChunkSize);
            at_ = 0;
            if (chunk_.isEmpty())
                return false;
        }
        byte = static_cast<quint8>(chunk_[at_++]);
        return true;
    }

    bool Skip(int count)
    {
        quint8 byte = 0;
        while (count-- > 0)
            if (!Next(byte))
                return false;
        return true;
    }

private:
    static constexpr qint64 ChunkSize = 1 << 20;
    QIODevice& device_;
    QByteArray chunk_;
    qsizetype at_ = 0;
};

// Reads big-endian numbers at given positions of a device.
class BigEndianReader {
public:
    explicit BigEndianReader(QIODevice& device) : device_(device) {}

    qint64 Size() const { return device_.size(); }

    // False when the file ends first.
    template <typename Number>
    bool Read(qint64 at, Number& value)
    {
        char bytes[sizeof(Number)];
        if (at < 0 || !device_.seek(at) || device_.read(bytes, sizeof bytes) != static_cast<qint64>(sizeof bytes))
            return false;
        value = qFromBigEndian<Number>(bytes);
        return true;
    }

private:
    QIODevice& device_;
};
