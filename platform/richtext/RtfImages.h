#pragma once
// What the reader, the writer and the placeholder filler agree on about
// pictures: resource names, units, and how a metafile we cannot draw is kept.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextFormat>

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
};

// A resource name no other picture of the process uses.
QString NewImageName();
// Name of the shared grey box standing for a metafile; added to doc when missing.
QString MetafilePlaceholderName(QTextDocument* doc);

// PNG or JPEG bytes as the document keeps them for a picture read from RTF.
bool IsPngData(const QByteArray& bytes);
bool IsJpegData(const QByteArray& bytes);

} // namespace pulvex::rtf
