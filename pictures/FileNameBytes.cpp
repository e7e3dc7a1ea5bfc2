#include "FileNameBytes.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// The escapes share their range with the second halves of surrogate pairs
// (characters above U+FFFF): a unit is an escape only where no first half
// stands before it. Held names never have a first half alone.
bool IsEscapedByte(QStringView name, qsizetype at)
{
    const char16_t unit = name[at].unicode();
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF && !(at > 0 && name[at - 1].isHighSurrogate());
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the bytes there
// are not one: overlong forms, surrogates and values above U+10FFFF are not.
int Utf8SequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    const unsigned char second = byteAt(at + 1);
    if (second < low || second > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (!IsContinuation(byteAt(at + i)))
            return 0;
    return length;
}

}  // namespace

QString FileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            name += QChar(char16_t(EscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else {
            name += QString::fromUtf8(bytes.sliced(at, length));
            at += length;
        }
    }
    return name;
}

QByteArray FileNameBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype textStart = 0;
    const auto flushText = [&](qsizetype end) {
        bytes += QStringView(name).sliced(textStart, end - textStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscapedByte(name, i)) {
            flushText(i);
            bytes += char(name[i].unicode() - EscapeBase);
            textStart = i + 1;
        }
    }
    flushText(name.size());
    return bytes;
}

bool HasForeignBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (IsEscapedByte(name, i))
            return true;
    return false;
}

QString ShownFileName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscapedByte(name, i))
            shown += QStringLiteral("\\x%1").arg(int(name[i].unicode() - EscapeBase), 2, 16, QChar(u'0'));
        else
            shown += name[i];
    }
    return shown;
}
