#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error an operation throws; co_await propagates it to the caller.
class TidemarkError : public std::exception {
public:
    // The text shown to the user unchanged.
    virtual QString localizedDescription() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};
