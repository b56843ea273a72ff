#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The kinds of audio the voice route takes, told by their first bytes. Anything else is refused before any
// program sees it, so a crafted body (a playlist, a concat list) can never make the converter open other files.
enum class VoiceFormat { Wav, Matroska, Ogg, Mp4, Mp3 };

std::optional<VoiceFormat> sniffVoiceFormat(const QByteArray& body);
// ffmpeg's demuxer for a format that needs converting; empty for WAV, which the recogniser reads itself.
QString voiceDemuxer(VoiceFormat format);
