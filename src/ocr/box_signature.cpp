/*
 * Builds a line item's signature from the first 8 hex digits of its text's MD5 and its four edges,
 * each rounded to a multiple of 5.
 */
#include "ocr/box_signature.h"

#include <cmath>

#include <QCryptographicHash>

namespace qvo {

namespace {

// Halves round away from zero: 122 gives 120, 123 gives 125 and -3 gives -5.
long nearest_multiple_of_5(int v) { return std::lround(v / 5.0) * 5; }

}  // namespace

std::string get_box_signature(const std::string& text, int x1, int y1, int x2, int y2) {
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Md5);
    std::string signature = digest.toHex().left(8).toStdString();
    for (int v : {x1, y1, x2, y2}) signature += "_" + std::to_string(nearest_multiple_of_5(v));
    return signature;
}

std::string get_box_signature(const OcrItem& item) {
    return get_box_signature(item.text, item.x1, item.y1, item.x2, item.y2);
}

}  // namespace qvo
