#pragma once
// What the reader, the writer and the placeholder filler agree on about
// pictures: resource names, units, and how a metafile we cannot draw is kept.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextFormat>
#include <QVariant>

class QTextDocument;

namespace pulvex::rtf {

// Document units are pixels at 96 dpi: 15 twips each.
constexpr double kTwipsPerPixel = 15.0;

// A metafile picture is shown as a grey box; these image-format properties
// carry its original bytes so that saving the document writes it back unchanged.
enum PictureProperty {
    kMetafileKind = QTextFormat::UserProperty + 0x5200, // QString: "wmetafile8", "emfblip"
    kMetafileData,                                      // QByteArray: the picture's bytes
    kMetafileWidth,                                     // int: \picw
    kMetafileHeight,                                    // int: \pich
    // A PNG or JPEG picture's bytes as read, for saving and printing; its
    // resource holds it decoded once, at the size it is shown.
    kPictureData, // QByteArray
};

// A resource name no other picture of the process uses.
QString NewImageName();
// Name of the shared grey box standing for a metafile; added to doc when missing.
QString MetafilePlaceholderName(QTextDocument* doc);

// PNG or JPEG bytes as the document keeps them for a picture read from RTF.
bool IsPngData(const QByteArray& bytes);
bool IsJpegData(const QByteArray& bytes);

// Pictures are kept decoded at the size they are shown, 4 bytes a pixel: a
// document's may take this many pixels, about 300 A4 pages on screen. Notes
// with a few dozen scanned pages hold a tenth of it.
inline constexpr qint64 kMaxPicturePixels = 300'000'000;

// The pixels a picture of that natural size shown at `shown` (document
// pixels) is kept decoded in: never more than it has.
QSize KeptPictureSize(const QSize& natural, const QSizeF& shown);
// bytes (PNG or JPEG, `format` "png" or "jpeg") decoded once at the size kept
// for `shown` on a screen of that pixel ratio, in a form Qt's editor draws
// without converting it again; invalid when the bytes cannot be decoded.
QVariant DecodeShownPicture(const QByteArray& bytes, const char* format, const QSizeF& shown,
                            qreal pixelRatio);
// The bytes a picture is saved with: those it (or the picture it is a copy
// of) was read with, or its resource's when that is still encoded; empty for
// an image made in the program.
QByteArray EncodedPicture(const QTextDocument& doc, const QTextImageFormat& fmt);

} // namespace pulvex::rtf
