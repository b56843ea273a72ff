#include "platform/linux/TesseractEngine.h"
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <algorithm>
#include <mutex>

namespace {
// Setting an engine up or down writes the library's process-wide parameters (debug_file among them): engines
// made on several threads at once would write the same strings together and corrupt the heap.
std::mutex& settingUp()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

TesseractEngine::TesseractEngine() : api_(std::make_unique<tesseract::TessBaseAPI>()) {}

TesseractEngine::~TesseractEngine()
{
    std::lock_guard lock(settingUp());
    api_->End();
}

bool TesseractEngine::init(const char* languages)
{
    std::lock_guard lock(settingUp());
    // The engine's own diagnostics (resolution guesses, empty pages) are noise for screen images.
    api_->SetVariable("debug_file", "/dev/null");
    ready_ = api_->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) == 0;
    if (ready_) {
        api_->SetVariable("debug_file", "/dev/null");
        // Dark regions are inverted beforehand; the engine's second pass on inverted lines only costs time.
        api_->SetVariable("tessedit_do_invert", "0");
    }
    return ready_;
}

QList<TessLine> TesseractEngine::read(Pix* pix, int dx, int dy, Layout layout, const std::atomic<bool>* cancel)
{
    QList<TessLine> lines;
    if (!ready_ || !pix || (cancel && cancel->load()))
        return lines;
    tesseract::ETEXT_DESC monitor;
    if (cancel) {
        monitor.cancel = [](void* flag, int) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
        monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
    }
    api_->SetPageSegMode(layout == Layout::SparseText ? tesseract::PSM_SPARSE_TEXT : tesseract::PSM_SINGLE_LINE);
    api_->SetImage(pix);
    // Screens carry no resolution; this is what a desktop screen has.
    api_->SetSourceResolution(96);
    if (api_->Recognize(cancel ? &monitor : nullptr) != 0 || (cancel && cancel->load())) {
        api_->Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            TessLine line;
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            line.text = QString::fromUtf8(text.get()).trimmed();
            int l = 0, t = 0, r = 0, b = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                continue;
            line.box = QRect(l + dx, t + dy, r - l, b - t);
            line.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
            do {
                ++line.words;
                line.weakestWord = std::min(line.weakestWord, it->Confidence(tesseract::RIL_WORD));
            } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                     it->Next(tesseract::RIL_WORD));
            lines.append(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api_->Clear();
    return lines;
}
