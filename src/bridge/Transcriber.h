#pragma once
// Speech to text through two local programs: ffmpeg turns audio that is not WAV into 16 kHz mono WAV, and a
// whisper program prints what it hears. Every failure answers the empty text. Blocks the calling thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class Transcriber {
public:
    struct Options {
        int timeoutMs = 120000;                     // per child program; a hung child is killed
        std::optional<QStringList> ffmpegCandidates;  // where ffmpeg is looked for when FFMPEG is unset
        QString tempDir;                            // empty: the program's private temporary folder
    };

    Transcriber();
    explicit Transcriber(Options options);

    // Raw audio as received: refused unless it is WAV, WebM/Matroska, Ogg, MP4/M4A or MP3 by its first bytes;
    // written to a fresh input file, converted unless it is WAV already, recognised.
    QString transcribe(const QByteArray& body) const;
    // An audio file that whisper can read as it is.
    QString transcribeFile(const QString& path) const;
    // FFMPEG from the environment (not checked), else the first executable candidate.
    std::optional<QString> findFfmpeg() const;

    static const QStringList& defaultFfmpegCandidates();

    struct Whisper {
        QString program;
        QString model;
    };
    // The configured recogniser and its model; none when either is unset or the program cannot run.
    static std::optional<Whisper> whisper();

private:
    Options options_;
};
