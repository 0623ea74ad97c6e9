#pragma once
#include <string>

#include "records/records.h"

namespace qvo {

// Names a line item across recomputations of the grouping: 8 hex digits of the MD5 of its
// text, then its edges rounded to the nearest multiple of 5 ("3f2a9c01_120_45_380_70").
std::string get_box_signature(const OcrItem& item);
std::string get_box_signature(const std::string& text, int x1, int y1, int x2, int y2);

}  // namespace qvo
