/*
 * Encodes a QImage as PNG through libpng, with a chosen zlib level and row filtering. writePng
 * rejects null images and unwritable devices, converts the image to packed 8-bit RGB or RGBA, and
 * passes it to encode. encode drives libpng and sends its output to the QIODevice through
 * writeToDevice. Any libpng error jumps back to encode's setjmp, which frees the structs and
 * returns false. writePngFile encodes into memory first, so the file is written only once a whole
 * PNG exists.
 */
#include "app/PngWriter.h"
#include "core/JsonFile.h"
#include <QBuffer>
#include <QIODevice>
#include <csetjmp>
#include <png.h>

namespace {
void writeToDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto* dev = static_cast<QIODevice*>(png_get_io_ptr(png));
    // A short write raises a libpng error, which lands in encode's setjmp branch and makes it
    // return false.
    if (dev->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}
void flushDevice(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
void failWithJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything libpng's error jump may skip lives in this plain struct, so no destructor is bypassed.
bool encode(const QImage& img, bool alpha, QIODevice& out, PngOptions options)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failWithJump, quietWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns non-zero only when failWithJump fires inside a later png_ call; both structs
    // are freed there.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, writeToDevice, flushDevice);
    png_set_compression_level(png, options.zlibLevel);
    png_set_filter(png, 0, options.filterRows ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(img.width()), png_uint_32(img.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height(); ++y)
        png_write_row(png, img.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool writePng(const QImage& image, QIODevice& out, PngOptions options)
{
    if (image.isNull() || !out.isWritable())
        return false;
    const bool alpha = image.hasAlphaChannel();
    // Both formats store bytes in R, G, B (and A) order, the order PNG rows use, so each scanline
    // goes to png_write_row unchanged.
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (rows.isNull())
        return false;
    return encode(rows, alpha, out, options);
}

bool writePngFile(const QImage& image, const QString& path, bool privateFile, PngOptions options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && writePng(image, buffer, options) &&
           writeFileAtomic(path, bytes, privateFile);
}
