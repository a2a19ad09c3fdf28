// Base errors of the network layer the DNS engine sits on.
#pragma once

#include <stdexcept>
#include <string>

// Root of every error the network layer and the DNS engine raise themselves.
class EIdException : public std::runtime_error {
public:
    explicit EIdException(const std::string& message) : std::runtime_error(message) {}
};

// A socket or host look-up failure; ErrorCode is errno (or the look-up's code), 0 when none applies.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(const std::string& message, int errorCode)
        : EIdException(message), ErrorCode(errorCode) {}
    int ErrorCode;
};
