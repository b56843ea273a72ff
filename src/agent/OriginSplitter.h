#pragma once
#include <QString>
#include <optional>

// The parts of an absolute address that make up its origin, exactly as written (no case folding, a default
// port kept when it is spelled out). Userinfo, path, query and fragment are not kept.
struct AddressOrigin {
    QString scheme;
    QString host;                 // an IPv6 literal keeps its brackets
    std::optional<int> port;      // only when the address names one
};

// None when the text is not "scheme://authority..." with a non-empty host and, when given, a decimal port.
std::optional<AddressOrigin> splitOrigin(const QString& address);
