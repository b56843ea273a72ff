// A plain window of another process for the platform's desktop tests. It reports on standard output what
// reaches it and takes commands on standard input.
//   quillfen_test_window --title T --rect x,y,w,h --color name [--image file] [--app-name N]
// (the image is drawn over the fill; the application name is the window's class, which names its owner)
// Output lines: "ready <window id>", "wheel <dx> <dy> <global x> <global y>", "press <global x> <global y>".
// Input lines: "hide", "show", "activate", "quit".
#include "HelperCommands.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {
class Window : public QWidget {
public:
    Window(QColor color, QImage image) : color_(color), image_(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), color_);
        p.drawImage(0, 0, image_);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const QPointF g = e->globalPosition();
        say(QStringLiteral("wheel %1 %2 %3 %4").arg(e->angleDelta().x()).arg(e->angleDelta().y()).arg(g.x()).arg(g.y()));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPointF g = e->globalPosition();
        say(QStringLiteral("press %1 %2").arg(g.x()).arg(g.y()));
    }
    void showEvent(QShowEvent*) override
    {
        if (announced_)
            return;
        announced_ = true;
        QTimer::singleShot(0, this, [this] { say(QStringLiteral("ready %1").arg(winId())); });
    }

private:
    QColor color_;
    QImage image_;
    bool announced_ = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("title"), QStringLiteral("title"), QStringLiteral("text"), QStringLiteral("Test window")});
    p.addOption({QStringLiteral("rect"), QStringLiteral("x,y,w,h"), QStringLiteral("g"), QStringLiteral("100,100,300,200")});
    p.addOption({QStringLiteral("color"), QStringLiteral("fill"), QStringLiteral("c"), QStringLiteral("blue")});
    p.addOption({QStringLiteral("image"), QStringLiteral("picture"), QStringLiteral("file")});
    p.addOption({QStringLiteral("app-name"), QStringLiteral("application name"), QStringLiteral("name")});
    p.process(app);
    if (p.isSet(QStringLiteral("app-name")))
        QApplication::setApplicationName(p.value(QStringLiteral("app-name")));
    const QStringList g = p.value(QStringLiteral("rect")).split(QLatin1Char(','));
    Window w{QColor(p.value(QStringLiteral("color"))), QImage(p.value(QStringLiteral("image")))};
    w.setWindowTitle(p.value(QStringLiteral("title")));
    w.setGeometry(g.value(0).toInt(), g.value(1).toInt(), g.value(2).toInt(), g.value(3).toInt());
    w.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    onStdinCommands(app, input, [&w](const QByteArray& c) {
        if (c == "hide") w.hide();
        else if (c == "show") w.show();
        else if (c == "activate") { w.raise(); w.activateWindow(); }
    });
    return app.exec();
}
