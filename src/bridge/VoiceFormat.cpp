/*
 * Recognises an accepted audio kind from a body's leading bytes and names the ffmpeg demuxer for
 * it. The checks run in a fixed order and the first match wins.
 */
#include "bridge/VoiceFormat.h"

namespace {
// Reads a byte as unsigned so the masks compare without sign extension.
quint8 at(const QByteArray& b, qsizetype i)
{
    return static_cast<quint8>(b.at(i));
}

// An MPEG audio layer III frame header: sync bits, a known version, layer III, a usable bit rate and rate.
bool mp3FrameHeader(const QByteArray& b)
{
    if (b.size() < 4 || at(b, 0) != 0xFF)
        return false;
    // Every test is a mask on bytes 1 and 2; e.g. a byte 2 whose top nibble is 0x0 or 0xF fails
    // the bit-rate test.
    const quint8 b1 = at(b, 1), b2 = at(b, 2);
    const bool sync = (b1 & 0xE0) == 0xE0;
    const bool version = (b1 & 0x18) != 0x08;
    const bool layer3 = (b1 & 0x06) == 0x02;
    const bool bitrate = (b2 & 0xF0) != 0xF0 && (b2 & 0xF0) != 0x00;
    const bool rate = (b2 & 0x0C) != 0x0C;
    return sync && version && layer3 && bitrate && rate;
}
} // namespace

std::optional<VoiceFormat> sniffVoiceFormat(const QByteArray& body)
{
    if (body.startsWith("RIFF"))
        return VoiceFormat::Wav;
    if (body.startsWith("\x1A\x45\xDF\xA3"))
        return VoiceFormat::Matroska;
    if (body.startsWith("OggS"))
        return VoiceFormat::Ogg;
    // The tag is looked for at offsets 4 to 7, and only in bodies of at least 12 bytes.
    if (body.size() >= 12 && body.mid(4, 4) == "ftyp")
        return VoiceFormat::Mp4;
    if ((body.size() >= 10 && body.startsWith("ID3")) || mp3FrameHeader(body))
        return VoiceFormat::Mp3;
    return std::nullopt;
}

QString voiceDemuxer(VoiceFormat format)
{
    switch (format) {
    case VoiceFormat::Wav: return QString();
    case VoiceFormat::Matroska: return QStringLiteral("matroska");
    case VoiceFormat::Ogg: return QStringLiteral("ogg");
    case VoiceFormat::Mp4: return QStringLiteral("mov");
    case VoiceFormat::Mp3: return QStringLiteral("mp3");
    }
    return QString();
}
