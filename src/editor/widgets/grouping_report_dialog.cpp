/*
 * Shows a modal, read-only report of one block's grouping decision. It has a heading with the
 * block number, a text area filled with one paragraph per ReportLine in that line's style, and a
 * close button. Labels are Korean when ui_lang is "ko" and English otherwise.
 */
#include "editor/widgets/grouping_report_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qvo {

namespace {

QFont report_font(int point_size, bool bold) {
    QFont font(QStringLiteral("Segoe UI"), point_size);
    font.setBold(bold);
    return font;
}

// Unstyled lines keep the text area's own colour.
QTextCharFormat line_format(ReportStyle style) {
    QTextCharFormat format;
    const auto colour = [&](const char* name, bool bold) {
        format.setForeground(QColor(name));
        if (bold) format.setFontWeight(QFont::Bold);
    };
    switch (style) {
        case ReportStyle::header: colour("#00BFFF", true); break;
        case ReportStyle::pass: colour("#33FF33", true); break;
        case ReportStyle::fail: colour("#FF3333", true); break;
        case ReportStyle::info: colour("#FFA500", false); break;
        case ReportStyle::text: colour("#FFFFFF", false); break;
        case ReportStyle::plain: break;
    }
    return format;
}

}  // namespace

GroupingReportDialog::GroupingReportDialog(QWidget* parent, const std::string& ui_lang, int block_number,
                                           const std::vector<ReportLine>& lines)
    : QDialog(parent) {
    const bool ko = ui_lang == "ko";
    setWindowTitle(ko ? QStringLiteral("그룹화 판정 사유 분석 (Grouping Analysis Report)")
                      : QStringLiteral("Grouping Analysis Report"));
    setModal(true);
    resize(620, 520);
    setObjectName(QStringLiteral("grouping_report"));
    // The object name limits the background rule to this dialog, so child widgets keep their own
    // style sheets.
    setStyleSheet(QStringLiteral("QDialog#grouping_report { background: #1e1e1e; }"));

    heading_ = new QLabel(ko ? QStringLiteral("블록 B%1 판정 사유 분석 결과").arg(block_number)
                             : QStringLiteral("Block B%1 Grouping Analysis").arg(block_number),
                          this);
    heading_->setFont(report_font(12, true));
    heading_->setStyleSheet(QStringLiteral("color: #00BFFF;"));

    text_ = new QTextEdit(this);
    text_->setFont(report_font(10, false));
    text_->setStyleSheet(QStringLiteral("QTextEdit { background: #2b2b2b; color: #ffffff; }"));
    text_->setLineWrapMode(QTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WordWrap);
    // The lines are inserted through a cursor on the document before the area is made read-only.
    fill(lines);
    text_->setReadOnly(true);

    close_ = new QPushButton(ko ? QStringLiteral("닫기 (Close)") : QStringLiteral("Close"), this);
    close_->setFlat(true);
    close_->setFont(report_font(10, true));
    close_->setStyleSheet(QStringLiteral("QPushButton { background: #5d3fd3; color: #ffffff; border: none; padding: 6px; }"
                                         "QPushButton:pressed { background: #7b68ee; }"));
    // Close accepts the dialog, ending exec with QDialog::Accepted.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    // The stretch factor of 1 gives the text area all extra height when the dialog is resized.
    layout->addWidget(text_, 1);
    layout->addWidget(close_);
}

void GroupingReportDialog::fill(const std::vector<ReportLine>& lines) {
    // A new paragraph is started only between lines, so the last line leaves no empty paragraph
    // after it; an empty list leaves the document empty.
    QTextCursor cursor(text_->document());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) cursor.insertBlock();
        // Each line's text is inserted with its own style's format, so colours do not carry over
        // from one line to the next.
        cursor.insertText(QString::fromStdString(lines[i].text), line_format(lines[i].style));
    }
}

}  // namespace qvo
