#pragma once
// The modal window that shows why the grouping formed one block: the report lines of the
// editor model, each in the colour of its style.

#include <string>
#include <vector>

#include <QDialog>

#include "editor/model/grouping_explanation.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace qvo {

class GroupingReportDialog : public QDialog {
public:
    // `parent` is the control center, so the window stays in front of it. Window texts
    // follow `ui_lang` ("ko" or other); the report body is Korean anyway. Show with exec().
    GroupingReportDialog(QWidget* parent, const std::string& ui_lang, int block_number,
                         const std::vector<ReportLine>& lines);

    QLabel* heading() const { return heading_; }
    QTextEdit* text_area() const { return text_; }
    QPushButton* close_button() const { return close_; }

private:
    void fill(const std::vector<ReportLine>& lines);

    QLabel* heading_ = nullptr;
    QTextEdit* text_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace qvo
