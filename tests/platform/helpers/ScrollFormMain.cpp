// A window of another process with accessible elements, for the accessibility tests and benchmarks: a column
// of labels in a scroll area and a password field.
//   quillfen_test_scroll_form --title T --rect x,y,w,h
// Output lines: "ready <window id>"; "at <x> <y> <w> <h>" (global rectangle) answering "where <name>".
// Input lines: "scroll <value>" (the area's vertical bar), "where label<N>|password|area|content", "quit".
#include "HelperCommands.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <unistd.h>


int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("title"), QStringLiteral("title"), QStringLiteral("text"), QStringLiteral("Scroll form")});
    p.addOption({QStringLiteral("rect"), QStringLiteral("x,y,w,h"), QStringLiteral("g"), QStringLiteral("100,100,400,500")});
    p.process(app);
    const QStringList g = p.value(QStringLiteral("rect")).split(QLatin1Char(','));

    QWidget w;
    w.setWindowTitle(p.value(QStringLiteral("title")));
    auto* layout = new QVBoxLayout(&w);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    password->setText(QStringLiteral("hunter2-secret"));
    password->setAccessibleName(QString());
    layout->addWidget(password);
    auto* area = new QScrollArea;
    area->setAccessibleName(QStringLiteral("Labels"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(6);
    password->setObjectName(QStringLiteral("password"));
    area->setObjectName(QStringLiteral("area"));
    content->setObjectName(QStringLiteral("content"));
    for (int i = 0; i < 60; ++i) {
        auto* label = new QLabel(QStringLiteral("Label %1").arg(i));
        label->setObjectName(QStringLiteral("label%1").arg(i));
        label->setFixedHeight(24);
        column->addWidget(label);
    }
    area->setWidget(content);
    layout->addWidget(area, 1);
    w.setGeometry(g.value(0).toInt(), g.value(1).toInt(), g.value(2).toInt(), g.value(3).toInt());
    w.show();
    QTimer::singleShot(0, &w, [&w] { say(QStringLiteral("ready %1").arg(w.winId())); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    onStdinCommands(app, input, [&](const QByteArray& c) {
        if (c.startsWith("scroll "))
            area->verticalScrollBar()->setValue(c.mid(7).toInt());
        else if (c.startsWith("where ")) {
            auto* target = w.findChild<QWidget*>(QString::fromLatin1(c.mid(6)));
            if (!target)
                return;
            const QPoint at = target->mapToGlobal(QPoint(0, 0));
            say(QStringLiteral("at %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(target->width()).arg(target->height()));
        }
    });
    return app.exec();
}
