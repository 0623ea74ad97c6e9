// qvo_test_target --title T [--geometry WxH+X+Y] [--background #rrggbb]
//                 [--line "x,y,point size,#rrggbb,font family,text"]... [--events FILE]
//                 [--scroll-step N]
// SIGUSR1 scrolls the text up by the scroll step.

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "target_window.h"

namespace {

// Filled by socketpair in main; stays {-1, -1} if that call fails, and then no SIGUSR1 handler is
// installed.
int signal_pipe[2] = {-1, -1};

// Only writes one byte, because a signal handler must not call into Qt; the socket notifier later
// turns the byte into a scroll on the event loop.
void on_scroll_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signal_pipe[1], &byte, 1);
}

// Fields past the fifth are rejoined, so the text may contain commas: "10,20,12,#ffffff,Sans,a,b"
// gives text "a,b". Fails only on fewer than six fields or an invalid colour; non-numeric numbers
// become 0.
bool parse_line(const QString& text, TextLine& line) {
    const QStringList parts = text.split(',');
    if (parts.size() < 6) return false;
    line.x = parts[0].toInt();
    line.y = parts[1].toInt();
    line.font = QFont(parts[4]);
    line.font.setPointSize(parts[2].toInt());
    line.color = QColor(parts[3]);
    line.text = parts.mid(5).join(',');
    return line.color.isValid();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"title", "window title", "text"},
                       {"geometry", "WxH+X+Y", "geometry", "800x600+100+100"},
                       {"background", "background colour", "colour", "#000000"},
                       {"line", "x,y,size,colour,family,text", "line"},
                       {"events", "file receiving key and click events", "path"},
                       {"scroll-step", "pixels per scroll signal", "pixels", "20"}});
    parser.process(app);

    std::vector<TextLine> lines;
    for (const QString& text : parser.values("line")) {
        TextLine line;
        if (!parse_line(text, line)) {
            std::fprintf(stderr, "bad --line: %s\n", qPrintable(text));
            return 2;
        }
        lines.push_back(line);
    }
    // Captures width, height, x and y in that order; offsets may be negative, e.g.
    // "800x600+-5+10".
    const auto match = QRegularExpression(R"(^(\d+)x(\d+)\+(-?\d+)\+(-?\d+)$)").match(parser.value("geometry"));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "bad --geometry\n");
        return 2;
    }

    TargetWindow window(QColor(parser.value("background")), lines, parser.value("events"),
                        parser.value("scroll-step").toInt());
    window.setWindowTitle(parser.value("title"));
    window.setGeometry(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                       match.captured(2).toInt());

    // If socketpair fails, SIGUSR1 keeps its default action.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
        std::signal(SIGUSR1, on_scroll_signal);
        auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
        // Each activation reads one byte and scrolls once; unread bytes keep the notifier firing,
        // so signals that arrive close together each scroll.
        QObject::connect(notifier, &QSocketNotifier::activated, [&window] {
            char byte;
            [[maybe_unused]] const auto got = read(signal_pipe[0], &byte, 1);
            window.scroll();
        });
    }
    window.show();
    return app.exec();
}
