#pragma once
#include <QString>

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows nothing and reports nothing when no notification server answers.
    virtual void notify(const QString& title, const QString& body) = 0;
};
