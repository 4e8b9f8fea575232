#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace corvane {

// Base of every error that carries a message meant for the user.
class UserError : public std::exception {
public:
    explicit UserError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace corvane
