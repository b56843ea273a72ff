// Transcription with stand-in ffmpeg and whisper programs, and one conversion by the real ffmpeg.
#include "BridgeTestServer.h"
#include "bridge/Transcriber.h"
#include "core/ChildProcess.h"
#include "core/PrivateTemp.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Directory holding the fake ffmpeg and whisper programs, fixed when the tests are built.
const QString kFakes = QStringLiteral(QUILLFEN_TEST_FAKES_DIR);

// Each test starts with no leftover voice files in the private temp dir and an empty scratch dir
// holding a model file. The environment points the transcriber at the fake whisper and tells both
// fakes where to record their arguments.
class Transcribe : public testing::Test {
protected:
    void SetUp() override
    {
        dir = quillfenPrivateTempDir();
        ASSERT_FALSE(dir.isEmpty());
        // Leftover input and WAV files from an earlier test would otherwise sit where the
        // transcriber writes, and several tests check what happens to such files.
        QFile::remove(dir + "/quillfen-voice-in");
        QFile::remove(dir + "/quillfen-voice.wav");
        scratch = testRoot() + "/transcribe";
        // Clearing scratch also deletes any argument files, so an empty argsIn result means the
        // program did not run in this test.
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        model = writeTestFile(scratch + "/model.bin", "model");
        env.set("QUILLFEN_WHISPER", kFakes + "/fake-whisper");
        env.set("QUILLFEN_WHISPER_MODEL", model);
        env.set("FAKE_WHISPER_ARGS", whisperArgsFile());
        env.set("FAKE_FFMPEG_ARGS", ffmpegArgsFile());
        // With echo, the fake whisper answers "heard: " followed by the file it read, so the
        // answer shows which audio reached it, as in heard: RIFF-audio.
        env.set("FAKE_WHISPER_OUTPUT", "echo");
        // An empty candidate list makes findFfmpeg return nothing until QUILLFEN_FFMPEG is set, so
        // unconverted audio goes straight to whisper.
        options.ffmpegCandidates = QStringList();  // no ffmpeg unless a test names one
        options.timeoutMs = 20000;
    }

    QString whisperArgsFile() const { return scratch + "/whisper-args"; }
    QString ffmpegArgsFile() const { return scratch + "/ffmpeg-args"; }
    // The arguments a stand-in was started with; empty when it never ran.
    static QStringList argsIn(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each argument ends in a newline, so splitting leaves one blank last entry: -m, model and
        // a blank become -m and model. An empty file gives an empty list.
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeLast();
        QFile::remove(file);
        return lines;
    }
    // Forgets what earlier runs recorded.
    void forgetRuns() const
    {
        // Needed before asserting that nothing ran when an earlier call in the same test has
        // already recorded arguments.
        QFile::remove(whisperArgsFile());
        QFile::remove(ffmpegArgsFile());
    }
    // The body is written to input, and the converter writes its output to wav, as the expected
    // ffmpeg arguments show.
    QString input() const { return dir + "/quillfen-voice-in"; }
    QString wav() const { return dir + "/quillfen-voice.wav"; }

    ScopedEnv env;
    Transcriber::Options options;
    QString dir;
    QString scratch;
    QString model;
};
} // namespace

// Only en, vi and zh are passed on as written. Unset, empty, unknown or upper-case values become
// zh, and the arguments come in the order shown.
TEST_F(Transcribe, WhisperGetsModelFileLanguageAndNoTimestamps)
{
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "zh"}, {"en", "en"}, {"vi", "vi"}, {"zh", "zh"}, {"fr", "zh"}, {"EN", "zh"}, {"", "zh"},
    };
    for (const auto& [lang, passed] : cases) {
        if (lang)
            env.set("QUILLFEN_WHISPER_LANG", lang);
        else
            env.unset("QUILLFEN_WHISPER_LANG");
        // A body starting with RIFF skips conversion, so whisper reads the input file itself.
        EXPECT_EQ(Transcriber(options).transcribe("RIFF-audio"), "heard: RIFF-audio");
        EXPECT_EQ(argsIn(whisperArgsFile()),
                  QStringList({"-m", model, "-f", input(), "-l", passed, "-nt"}))
            << (lang ? lang : "unset");
    }
    // Hold-to-talk hands its own recording over as it is.
    const QString recording = writeTestFile(scratch + "/rec.wav", "RIFF-recording");
    // transcribeFile gives whisper the recording's own path with -f instead of copying it to the
    // input file.
    EXPECT_EQ(BridgeServer::transcribeFile(recording), "heard: RIFF-recording");
    EXPECT_EQ(argsIn(whisperArgsFile()), QStringList({"-m", model, "-f", recording, "-l", "zh", "-nt"}));
}

TEST_F(Transcribe, OnlyAudioThatIsNotWavIsConvertedWithItsFormatNamed)
{
    env.set("QUILLFEN_FFMPEG", kFakes + "/fake-ffmpeg");
    // A body with RIFF at the start and WAVE at bytes 8 to 11 is used as it is, and the converter
    // never runs.
    EXPECT_EQ(Transcriber(options).transcribe("RIFF....WAVE"), "heard: RIFF....WAVE");
    EXPECT_TRUE(argsIn(ffmpegArgsFile()).isEmpty());

    // Each body's leading bytes are paired with the demuxer name the converter must be told to
    // use.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("OggS-audio"), "ogg"},
        {QByteArray("\x1a\x45\xdf\xa3-webm", 9), "matroska"},
        {QByteArray("\0\0\0\x1c" "ftypM4A -m4a", 16), "mov"},
        {QByteArray("ID3\x04\0\0\0\0\0\x23-mp3", 14), "mp3"},
        {QByteArray("\xff\xfb\x90\x64-mp3", 8), "mp3"},
    };
    for (const auto& [body, demuxer] : cases) {
        Transcriber(options).transcribe(body);  // the stand-in's echo of binary bytes is beside the point
        // The same name is both the only allowed format and the forced input format. Only the file
        // protocol is allowed, and the output is 16 kHz mono WAV.
        EXPECT_EQ(argsIn(ffmpegArgsFile()),
                  QStringList({"-nostdin", "-y", "-protocol_whitelist", "file", "-format_whitelist", demuxer, "-f",
                               demuxer, "-i", input(), "-ar", "16000", "-ac", "1", wav()}));
        // Index 3 is the value after -f, so this checks that whisper read the converted WAV.
        EXPECT_EQ(argsIn(whisperArgsFile()).value(3), wav());
    }
}

// Short, playlist, manifest, text and unrecognised byte bodies get an empty answer, and neither
// program starts.
TEST_F(Transcribe, BodiesThatAreNotExpectedAudioStartNothing)
{
    env.set("QUILLFEN_FFMPEG", kFakes + "/fake-ffmpeg");
    const QByteArray refused[] = {
        "",
        "RIF",
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n/home/someone/memo.mp3\n",
        "ffconcat version 1.0\nfile '/home/someone/memo.mp3'\n",
        "<?xml version=\"1.0\"?><MPD/>",
        "plain text",
        QByteArray("\xff\xf1\x50\x80", 4),  // AAC in ADTS, not MP3
        QByteArray("\xff\xfb\xf0\x64", 4),  // MP3 sync with a forbidden bit rate
    };
    for (const QByteArray& body : refused) {
        forgetRuns();
        EXPECT_EQ(Transcriber(options).transcribe(body), "") << body.toStdString();
        EXPECT_TRUE(argsIn(ffmpegArgsFile()).isEmpty()) << body.toStdString();
        EXPECT_TRUE(argsIn(whisperArgsFile()).isEmpty()) << body.toStdString();
    }
}

// Each pass restores both settings and then clears one, so each pass tests exactly one missing
// setting.
TEST_F(Transcribe, WithoutARecogniserTheConverterNeverRuns)
{
    env.set("QUILLFEN_FFMPEG", kFakes + "/fake-ffmpeg");
    for (const char* unset : {"QUILLFEN_WHISPER", "QUILLFEN_WHISPER_MODEL"}) {
        env.set("QUILLFEN_WHISPER", kFakes + "/fake-whisper");
        env.set("QUILLFEN_WHISPER_MODEL", model);
        env.unset(unset);
        EXPECT_EQ(Transcriber(options).transcribe("OggS-audio"), "") << unset;
        EXPECT_TRUE(argsIn(ffmpegArgsFile()).isEmpty()) << unset;
        EXPECT_FALSE(QFileInfo::exists(input())) << unset << ": nothing is even written";
    }
}

TEST_F(Transcribe, RealFfmpegNeverReadsLocalFilesNamedByThePlaylist)
{
    // A private recording elsewhere on disk, and playlists that name it in every way the converter might follow.
    const QString memo = scratch + "/memo.mp3";
    // Makes a short real MP3 from the converter's own test source, then leaves it readable only by
    // its owner.
    const ChildResult made = runChild("/usr/bin/ffmpeg", {"-nostdin", "-y", "-f", "lavfi", "-i",
                                                          "sine=frequency=440:duration=0.3", "-ac", "1", memo});
    ASSERT_TRUE(made.ok()) << made.err.toStdString();
    ::chmod(QFile::encodeName(memo).constData(), 0600);
    options.ffmpegCandidates = QStringList{"/usr/bin/ffmpeg"};
    // The fake whisper copies its input to this path, so the heard file appears only if
    // recognition started.
    env.set("FAKE_WHISPER_COPY", scratch + "/heard");
    const QByteArray playlists[] = {
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + memo.toUtf8() + "\n#EXT-X-ENDLIST\n",
        "#EXTM3U\n#EXTINF:10,\nfile:" + memo.toUtf8() + "\n",
        "ffconcat version 1.0\nfile '" + memo.toUtf8() + "'\n",
        // An Ogg page header followed by a playlist: the format named is the only one the converter may use.
        "OggS\0#EXTM3U\n#EXTINF:10,\n" + memo.toUtf8() + "\n",
    };
    for (const QByteArray& body : playlists) {
        QFile::remove(scratch + "/heard");
        EXPECT_EQ(Transcriber(options).transcribe(body), "") << body.toStdString();
        // Each playlist body must give an empty answer and leave no heard file, so whisper never
        // received audio built from the memo.
        EXPECT_FALSE(QFileInfo::exists(scratch + "/heard")) << body.toStdString();
    }
}

TEST_F(Transcribe, FfmpegIsFoundByItsSettingThenItsUsualPlaces)
{
    EXPECT_EQ(Transcriber(options).findFfmpeg(), std::nullopt);
    // Without ffmpeg the recogniser gets the audio as it came.
    EXPECT_EQ(Transcriber(options).transcribe("OggS-audio"), "heard: OggS-audio");

    options.ffmpegCandidates = QStringList{scratch + "/missing", model, kFakes + "/fake-ffmpeg"};
    // Candidates are tried in order: the missing path and the model file are skipped, and the fake
    // converter is chosen.
    EXPECT_EQ(Transcriber(options).findFfmpeg(), kFakes + "/fake-ffmpeg");  // the model file is not executable

    // The setting is taken as it is, even where nothing exists; a converter that cannot start converts nothing.
    env.set("QUILLFEN_FFMPEG", scratch + "/no-such-ffmpeg");
    EXPECT_EQ(Transcriber(options).findFfmpeg(), scratch + "/no-such-ffmpeg");
    forgetRuns();
    // The named converter cannot start, so the answer is empty and whisper is not given the
    // unconverted body.
    EXPECT_EQ(Transcriber(options).transcribe("OggS-audio"), "");
    EXPECT_TRUE(argsIn(whisperArgsFile()).isEmpty());

    env.unset("QUILLFEN_FFMPEG");
    env.set("BREVOK_FFMPEG", kFakes + "/fake-ffmpeg");
    // BREVOK_FFMPEG is also honoured when QUILLFEN_FFMPEG is unset, here with default options.
    EXPECT_EQ(Transcriber().findFfmpeg(), kFakes + "/fake-ffmpeg");
    EXPECT_EQ(Transcriber::defaultFfmpegCandidates().last(), "/usr/bin/ffmpeg");
}

TEST_F(Transcribe, MissingOrUnusableWhisperSettingsAnswerNothing)
{
    struct Case {
        const char* name;
        std::optional<QString> program;
        std::optional<QString> modelPath;
    };
    // A shell script with mode 0644 has content that could run, but it lacks the execute bit.
    const QString notExecutable = writeTestFile(scratch + "/plain-file", "#!/bin/sh\necho hi\n");
    ::chmod(QFile::encodeName(notExecutable).constData(), 0644);
    const Case cases[] = {
        {"no program", std::nullopt, model},
        {"no model", kFakes + "/fake-whisper", std::nullopt},
        {"empty program", QString(""), model},
        {"program missing", scratch + "/nothing-here", model},
        {"program not executable", notExecutable, model},
        {"program is a folder", scratch, model},
    };
    // Each case sets or clears both settings, so no case inherits the previous case's values.
    for (const Case& c : cases) {
        if (c.program)
            env.set("QUILLFEN_WHISPER", *c.program);
        else
            env.unset("QUILLFEN_WHISPER");
        if (c.modelPath)
            env.set("QUILLFEN_WHISPER_MODEL", *c.modelPath);
        else
            env.unset("QUILLFEN_WHISPER_MODEL");
        EXPECT_EQ(Transcriber(options).transcribe("RIFF"), "") << c.name;
        EXPECT_TRUE(argsIn(whisperArgsFile()).isEmpty()) << c.name << ": nothing may start";
    }
}

TEST_F(Transcribe, WhisperOutputIsTrimmedAndFailuresAnswerNothing)
{
    const struct {
        const char* name;
        const char* output;
        const char* exit;
        QString expected;
    } cases[] = {
        {"line break then text", "\nhello there", nullptr, "hello there"},
        {"white space around", " \t hello \r\n\n", nullptr, "hello"},
        {"UTF-8 kept", "xin chào 你好\n", nullptr, QString::fromUtf8("xin chào 你好")},
        {"nothing heard", "", nullptr, ""},
        {"not UTF-8", "latin1", nullptr, ""},
        {"non-zero exit with output", "partial", "3", ""},
    };
    for (const auto& c : cases) {
        // Each case sets the fake's output setting, and clears the exit code when the case gives
        // none.
        env.set("FAKE_WHISPER_OUTPUT", c.output);
        if (c.exit)
            env.set("FAKE_WHISPER_EXIT", c.exit);
        else
            env.unset("FAKE_WHISPER_EXIT");
        // Output is trimmed at both ends and kept as UTF-8. Output that is not valid UTF-8, or any
        // output from a non-zero exit, gives an empty answer.
        EXPECT_EQ(Transcriber(options).transcribe("RIFF"), c.expected) << c.name;
    }
}

TEST_F(Transcribe, ChattyWhisperDoesNotStall)
{
    // A megabyte on standard error is more than a pipe holds: it must be drained while the program runs.
    env.set("FAKE_WHISPER_NOISE", "1");
    // The answer must arrive within the 20-second limit set in SetUp, so a stall would end in a
    // killed run and an empty answer.
    EXPECT_EQ(Transcriber(options).transcribe("RIFF-noisy"), "heard: RIFF-noisy");
}

TEST_F(Transcribe, HungProgramsAreKilledAtTheLimit)
{
    // A 300 ms limit against a 60-second sleep means the run is killed and the answer is empty.
    options.timeoutMs = 300;
    env.set("FAKE_WHISPER_SLEEP", "60");
    EXPECT_EQ(Transcriber(options).transcribe("RIFF"), "");
    env.unset("FAKE_WHISPER_SLEEP");

    env.set("QUILLFEN_FFMPEG", kFakes + "/fake-ffmpeg");
    env.set("FAKE_FFMPEG_SLEEP", "60");
    forgetRuns();
    EXPECT_EQ(Transcriber(options).transcribe("OggS"), "");
    EXPECT_TRUE(argsIn(whisperArgsFile()).isEmpty()) << "recognised after the converter was killed";
}

TEST_F(Transcribe, EarlierAudioIsNeverAnsweredAgain)
{
    env.set("QUILLFEN_FFMPEG", kFakes + "/fake-ffmpeg");
    // The wav: prefix in the expected answer shows that whisper read the converter's output.
    EXPECT_EQ(Transcriber(options).transcribe("OggS-first"), "heard: wav:OggS-first");
    // This WAV stays behind after success, so the next failed conversion must not feed it to
    // whisper.
    ASSERT_TRUE(QFileInfo::exists(wav()));

    // A failed conversion leaves nothing to recognise, not the first request's WAV.
    env.set("FAKE_FFMPEG_EXIT", "1");
    forgetRuns();
    EXPECT_EQ(Transcriber(options).transcribe("OggS-second"), "");
    EXPECT_TRUE(argsIn(whisperArgsFile()).isEmpty());
    env.unset("FAKE_FFMPEG_EXIT");

    // A body that cannot be written is not replaced by the previous one.
    EXPECT_EQ(Transcriber(options).transcribe("RIFF-first"), "heard: RIFF-first");
    QFile::remove(input());
    // A non-empty directory now stands where the body is written, so writing the body fails.
    ASSERT_TRUE(QDir().mkpath(input() + "/blocked"));
    forgetRuns();
    EXPECT_EQ(Transcriber(options).transcribe("RIFF-second"), "");
    EXPECT_TRUE(argsIn(whisperArgsFile()).isEmpty());
    // Removed here because QFile::remove in the fixture cannot delete a directory.
    QDir(input()).removeRecursively();
}

TEST_F(Transcribe, PlantedLinksAreReplacedNotFollowed)
{
    const QString outside = writeTestFile(scratch + "/precious", "keep me");
    // Both fixed paths are links to a file outside the temp dir before the call.
    ASSERT_TRUE(QFile::link(outside, input()));
    ASSERT_TRUE(QFile::link(outside, wav()));
    env.set("QUILLFEN_FFMPEG", kFakes + "/fake-ffmpeg");
    EXPECT_EQ(Transcriber(options).transcribe("OggS-new"), "heard: wav:OggS-new");
    EXPECT_EQ(readTestFile(outside), "keep me");
    EXPECT_FALSE(QFileInfo(input()).isSymLink());
    struct stat st {};
    // stat follows links, so the mode checked belongs to whatever now sits at the input path, and
    // it must be owner-only 0600.
    ASSERT_EQ(::stat(QFile::encodeName(input()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Transcribe, VoiceRouteAnswersTheTranscript)
{
    LogSink sink;
    BridgeServer server(testOptions(&sink));  // with the program's own transcriber
    server.start();
    ASSERT_TRUE(server.isRunning());
    // ping returns the client id and token that the voice route needs in its query.
    const Credentials creds = ping(server.port());
    const QByteArray body = "RIFF-spoken";
    const QByteArray answer = exchange(server.port(), QString("POST /voice?client=%1&token=%2 HTTP/1.1\r\nContent-Length: %3\r\n\r\n")
                                                          .arg(creds.client).arg(creds.token).arg(body.size()).toUtf8()
                                                          + body);
    // The server's own transcriber uses the fake whisper that the fixture configured, so the reply
    // carries its echo.
    EXPECT_EQ(answer, BridgeServer::plain(200, "heard: RIFF-spoken", std::nullopt));
}

TEST_F(Transcribe, RealFfmpegConvertsEachAcceptedFormatTo16kMonoWav)
{
    const QString ffmpeg = "/usr/bin/ffmpeg";
    ASSERT_TRUE(QFileInfo(ffmpeg).isExecutable()) << "tools/setup installs ffmpeg";
    options.ffmpegCandidates = QStringList{ffmpeg};
    env.set("FAKE_WHISPER_OUTPUT", "recognised");
    env.set("FAKE_WHISPER_COPY", scratch + "/heard.wav");
    for (const char* suffix : {"ogg", "webm", "m4a", "mp3"}) {
        const QString made = scratch + "/tone." + suffix;
        // Makes a half-second 48 kHz stereo tone in each format, so the conversion must change
        // both the sample rate and the channel count.
        const ChildResult run = runChild(ffmpeg, {"-nostdin", "-y", "-f", "lavfi", "-i",
                                                  "sine=frequency=440:duration=0.5", "-ar", "48000", "-ac", "2", made});
        ASSERT_TRUE(run.ok()) << suffix << run.err.toStdString();
        QFile::remove(scratch + "/heard.wav");
        EXPECT_EQ(Transcriber(options).transcribe(readTestFile(made)), "recognised") << suffix;

        const QByteArray w = readTestFile(scratch + "/heard.wav");
        // A canonical WAV header is 44 bytes, and the fields read below sit at fixed offsets
        // within it.
        ASSERT_GE(w.size(), 44) << suffix;
        EXPECT_EQ(w.left(4), "RIFF");
        EXPECT_EQ(w.mid(8, 4), "WAVE");
        const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(w.constData() + at); };
        const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(w.constData() + at); };
        EXPECT_EQ(u16(20), 1) << suffix;        // PCM
        EXPECT_EQ(u16(22), 1) << suffix;        // one channel
        EXPECT_EQ(u32(24), 16000u) << suffix;   // 16 kHz
        EXPECT_EQ(u16(34), 16) << suffix;       // 16-bit samples
    }
}
