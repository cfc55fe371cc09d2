#pragma once
// Failures of the page engine, carrying MuPDF's own message.

#include <stdexcept>
#include <string>

namespace engine {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document is encrypted with an opening password that has not been given yet.
class PasswordRequired : public Error {
public:
    using Error::Error;
};

} // namespace engine
