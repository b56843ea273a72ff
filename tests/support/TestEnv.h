#pragma once
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void set(const char* name, const QString& value);
    void unset(const char* name);

private:
    void remember(const char* name);
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// The temporary folder every test process runs in (HOME, XDG_* point into it).
QString testRoot();
// Writes a file (creating folders); returns its path.
QString writeTestFile(const QString& path, const QByteArray& bytes);
QByteArray readTestFile(const QString& path);
