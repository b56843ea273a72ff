#pragma once
#include <QList>
#include <QRect>
#include <QString>
#include <atomic>
#include <memory>

struct Pix;
namespace tesseract { class TessBaseAPI; }

// One recognised text line as the engine reports it, in the coordinates of the whole image.
struct TessLine {
    QString text;
    QRect box;
    float confidence = 0;   // 0..100
    float weakestWord = 100;   // the lowest confidence of its words
    int words = 0;
};

// One Tesseract engine for one set of languages. Not thread-safe: one thread uses it at a time, and that
// thread must have OpenMP switched off (see TesseractPool).
class TesseractEngine {
public:
    TesseractEngine();
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    // LSTM models only, from the system's model folder. False when a model is missing.
    bool init(const char* languages);
    bool ready() const { return ready_; }

    // Sparse text (scattered UI labels) for whole bands, one line for re-reading a single line.
    enum class Layout { SparseText, SingleLine };
    // Recognises pix (8-bit grey, dark text on light); dx, dy place it in the whole image. A set cancel stops
    // the engine within a word or so and gives no lines.
    QList<TessLine> read(Pix* pix, int dx, int dy, Layout layout, const std::atomic<bool>* cancel = nullptr);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool ready_ = false;
};
