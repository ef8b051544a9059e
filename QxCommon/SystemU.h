#pragma once
// The few language-level types every unit takes for granted: the root object with its class
// name, the root exception with its message, and the date-time day count. Header-only, so the
// low platform stand-ins can use them without linking the foundation.

#include <QString>

#include <exception>
#include <string>
#include <utility>

// Whole days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The value used everywhere for "no date": anything strictly between -1 and 0 is invalid.
inline constexpr TDateTime InvalidDateTime = -0.5;

class TObject {
public:
    virtual ~TObject() = default;
    // The class name as logs and messages show it ("TQxContact").
    virtual QString ClassName() const { return QStringLiteral("TObject"); }
};

// Root of every exception the programs raise. Carries a user-readable message.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    ~Exception() override = default;

    const QString& Message() const noexcept { return FMessage; }
    void SetMessage(const QString& message)
    {
        FMessage = message;
        FUtf8 = message.toStdString();
    }
    const char* what() const noexcept override { return FUtf8.c_str(); }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString FMessage;
    std::string FUtf8;
};

// A text that does not convert to the number, date or time it should hold, or a format that
// does not fit its arguments.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// A text that does not hold a date, time or date-time of the expected form.
class EDateTimeError : public EConvertError {
public:
    using EConvertError::EConvertError;
    QString ClassName() const override { return QStringLiteral("EDateTimeError"); }
};
