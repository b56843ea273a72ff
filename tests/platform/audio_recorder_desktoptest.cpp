// The real recorder on the private desktop's PulseAudio pipe microphone: a 440 Hz tone played into the
// microphone comes back as a valid 16 kHz mono 16-bit WAV file as long as the recording, with the tone in it.
#include "platform/WavWriter.h"
#include "platform/linux/LinuxAudioRecorder.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 16000;

QByteArray tone(double hz, int ms, int amplitude)
{
    const int n = kRate * ms / 1000;
    QByteArray pcm(n * 2, '\0');
    for (int i = 0; i < n; ++i) {
        const auto s = qint16(std::lround(amplitude * std::sin(2 * M_PI * hz * i / kRate)));
        qToLittleEndian(s, pcm.data() + 2 * i);
    }
    return pcm;
}

// The test microphone's input; opening it waits until the desktop's feeder reads it, so that the microphone
// delivers sound (silence while nothing is played) from then on.
class Microphone {
public:
    Microphone() : fd_(::open(qgetenv("QUILLFEN_TEST_MIC_FIFO").constData(), O_WRONLY | O_CLOEXEC)) {}
    ~Microphone()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ready() const { return fd_ >= 0; }
    bool play(const QByteArray& pcm) const
    {
        qsizetype done = 0;
        while (done < pcm.size()) {
            const ssize_t n = ::write(fd_, pcm.constData() + done, size_t(pcm.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int fd_;
};

} // namespace

TEST(AudioRecorderDesktop, ToneOnTheMicrophoneBecomesAWavOfTheRightLength)
{
    if (qEnvironmentVariableIsEmpty("QUILLFEN_TEST_MIC_FIFO") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the private desktop's test microphone (tools/desktop --audio)";
    const QString dir = testRoot() + "/recorder";
    QDir().mkpath(dir);
    const QString path = dir + "/quillfen-hold.wav";
    QFile::remove(path);

    Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    LinuxAudioRecorder recorder;
    QElapsedTimer clock;
    ASSERT_TRUE(recorder.start(path));
    clock.start();
    EXPECT_TRUE(recorder.isRecording());
    QTest::qWait(300);
    ASSERT_TRUE(microphone.play(tone(440, 1000, 12000)));
    QTest::qWait(1700);   // the tone plays in real time, then silence follows
    const std::optional<qint64> ms = recorder.stop();
    const qint64 elapsed = clock.elapsed();
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(ms.has_value());

    const QByteArray file = readTestFile(path);
    ASSERT_GE(file.size(), 44);
    const QByteArray data = file.mid(44);
    EXPECT_EQ(file.left(44), wavHeader(quint32(data.size()), kRate, 1, 16)) << "a complete 16 kHz mono header";
    EXPECT_EQ(data.size() % 2, 0);
    EXPECT_EQ(*ms, data.size() / 32);
    // at least as long as the recording ran, less what the sound server still held at the stop; the test
    // microphone's pipe may hand over up to two seconds it held before the start
    EXPECT_GE(*ms, elapsed - 500) << "recorded " << *ms << " ms in " << elapsed << " ms";
    EXPECT_LE(*ms, elapsed + 2600) << "recorded " << *ms << " ms in " << elapsed << " ms";

    // the tone: the longest stretch of loud samples, and its pitch from the zero crossings
    const int n = int(data.size() / 2);
    // copied out whole: reading each sample from the byte array in place trips a false bounds warning in the
    // sanitizer build
    std::vector<qint16> samples(static_cast<size_t>(n));
    qFromLittleEndian<qint16>(data.constData(), n, samples.data());
    auto sample = [&](int i) { return samples[size_t(i)]; };
    int bestStart = 0, bestLength = 0, start = -1, quiet = 0;
    for (int i = 0; i < n; ++i) {
        const bool loud = std::abs(sample(i)) > 2000;
        if (loud) {
            if (start < 0)
                start = i;
            quiet = 0;
        } else if (start >= 0 && ++quiet > 40) {   // a sine passes zero; a real gap lasts longer
            const int length = i - quiet - start;
            if (length > bestLength)
                bestStart = start, bestLength = length;
            start = -1;
        }
    }
    if (start >= 0 && n - start > bestLength)
        bestStart = start, bestLength = n - start;
    EXPECT_NEAR(bestLength * 1000.0 / kRate, 1000.0, 60.0) << "the one-second tone";
    // from the tone on, the file follows the clock: it was played 300 ms after the start
    const double fromTone = double(*ms) - bestStart * 1000.0 / kRate;
    EXPECT_NEAR(fromTone, double(elapsed - 300), 400.0);
    int crossings = 0;
    for (int i = bestStart + 1; i < bestStart + bestLength; ++i)
        if ((sample(i - 1) < 0) != (sample(i) < 0))
            ++crossings;
    EXPECT_NEAR(crossings / 2.0 / (bestLength / double(kRate)), 440.0, 15.0);
}

TEST(AudioRecorderDesktop, StopWithoutARecordingGivesNothing)
{
    LinuxAudioRecorder recorder;
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.stop(), std::nullopt);
}
