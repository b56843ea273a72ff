/*
 * Turns a received audio body into text by running local programs configured through the
 * environment. transcribe() checks that a recogniser is set and that the body is a known audio
 * kind. It writes the body to a fixed name in a private folder and converts it with ffmpeg when it
 * is not WAV. It then hands the file to transcribeFile(), which runs whisper and decodes its
 * output as UTF-8. Each failure along the way yields an empty string.
 */
#include "bridge/Transcriber.h"
#include "bridge/VoiceFormat.h"
#include "core/ChildProcess.h"
#include "core/Env.h"
#include "core/PrivateTemp.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kInputName = QStringLiteral("quillfen-voice-in");
const QString kWavName = QStringLiteral("quillfen-voice.wav");

// A new file only we can read, never through a link someone left at that name.
bool writeFresh(const QString& path, const QByteArray& bytes)
{
    const QByteArray p = QFile::encodeName(path);
    // O_EXCL with O_NOFOLLOW fails on any existing entry, a symbolic link included, so the bytes
    // only land in a file this call created, readable by its owner alone.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure so the loop cannot spin; a partly written file is
        // removed.
        if (n <= 0) {
            ::close(fd);
            ::unlink(p.constData());
            return false;
        }
        done += n;
    }
    // close() can report a write error that write() did not, so its failure also discards the
    // file.
    if (::close(fd) != 0) {
        ::unlink(p.constData());
        return false;
    }
    return true;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    // lstat rather than stat: a link left at the WAV name does not count as converter output.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString whisperLanguage()
{
    const QString lang = quillfenEnv(QStringLiteral("WHISPER_LANG")).value_or(QString());
    // Only these two pass; unset or any other value, e.g. "fr", falls back to "zh".
    if (lang == QLatin1String("en") || lang == QLatin1String("vi"))
        return lang;
    return QStringLiteral("zh");
}
} // namespace

Transcriber::Transcriber()
    : Transcriber(Options{})
{
}

Transcriber::Transcriber(Options options)
    : options_(std::move(options))
{
}

const QStringList& Transcriber::defaultFfmpegCandidates()
{
    static const QStringList candidates{QStringLiteral("/opt/homebrew/bin/ffmpeg"),
                                        QStringLiteral("/usr/local/bin/ffmpeg"), QStringLiteral("/usr/bin/ffmpeg")};
    return candidates;
}

std::optional<QString> Transcriber::findFfmpeg() const
{
    if (auto configured = quillfenEnv(QStringLiteral("FFMPEG")))
        return configured;
    // Configured candidates replace the defaults entirely; the first existing executable in list
    // order wins.
    for (const QString& c : options_.ffmpegCandidates.value_or(defaultFfmpegCandidates())) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return c;
    }
    return std::nullopt;
}

std::optional<Transcriber::Whisper> Transcriber::whisper()
{
    const auto program = quillfenEnv(QStringLiteral("WHISPER"));
    const auto model = quillfenEnv(QStringLiteral("WHISPER_MODEL"));
    if (!program || !model)
        return std::nullopt;
    const QFileInfo fi(*program);
    // Only the program is checked; the model path is passed on unchecked.
    if (!fi.isFile() || !fi.isExecutable())
        return std::nullopt;
    return Whisper{*program, *model};
}

QString Transcriber::transcribe(const QByteArray& body) const
{
    // Nothing to recognise with: no file is written and no converter runs.
    if (!whisper())
        return QString();
    // Only audio of a kind we expect goes any further.
    const std::optional<VoiceFormat> format = sniffVoiceFormat(body);
    if (!format)
        return QString();
    const QString dir = options_.tempDir.isEmpty() ? quillfenPrivateTempDir() : options_.tempDir;
    if (dir.isEmpty())
        return QString();
    const QString input = QDir(dir).filePath(kInputName);
    const QString wav = QDir(dir).filePath(kWavName);
    // Both files go before anything is written, so a failure further on can never hand an earlier
    // request's audio to the recogniser.
    if (!removeStaleTempFile(input) || !removeStaleTempFile(wav))
        return QString();
    if (!writeFresh(input, body))
        return QString();

    // WAV, which has no demuxer, goes straight to the recogniser; so does any input when no ffmpeg
    // is found.
    QString recognise = input;
    const QString demuxer = voiceDemuxer(*format);
    if (!demuxer.isEmpty()) {
        if (auto ffmpeg = findFfmpeg()) {
            ChildOptions child;
            child.timeoutMs = options_.timeoutMs;
            // The input format is named, not guessed, and it is the only demuxer allowed; plain files only.
            const ChildResult run = runChild(*ffmpeg,
                                             {QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                              QStringLiteral("-protocol_whitelist"), QStringLiteral("file"),
                                              QStringLiteral("-format_whitelist"), demuxer, QStringLiteral("-f"),
                                              demuxer, QStringLiteral("-i"), input, QStringLiteral("-ar"),
                                              QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"),
                                              wav},
                                             child);
            // run.ok() alone is not enough: the WAV must also exist as a regular file before it
            // replaces the input.
            if (!run.ok() || !isRegularFile(wav))
                return QString();
            recognise = wav;
        }
    }
    return transcribeFile(recognise);
}

QString Transcriber::transcribeFile(const QString& path) const
{
    const std::optional<Whisper> recogniser = whisper();
    if (!recogniser)
        return QString();
    ChildOptions child;
    child.timeoutMs = options_.timeoutMs;
    const ChildResult run = runChild(recogniser->program,
                                     {QStringLiteral("-m"), recogniser->model, QStringLiteral("-f"), path, QStringLiteral("-l"),
                                      whisperLanguage(), QStringLiteral("-nt")},
                                     child);
    if (!run.ok())
        return QString();
    // Stateless decoding with an error check: output that is not valid UTF-8 gives the empty text
    // rather than a partly decoded one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(run.out);
    if (decoder.hasError())
        return QString();
    return text.trimmed();
}
