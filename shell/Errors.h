#pragma once
// The program's own exception hierarchy for the operations that "raise".
#include <QString>
#include <stdexcept>

namespace pulvex {

class PulvexError : public std::runtime_error {
public:
    explicit PulvexError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A file that cannot be opened, created or written.
class EFileError : public PulvexError {
public:
    using PulvexError::PulvexError;
};

} // namespace pulvex
