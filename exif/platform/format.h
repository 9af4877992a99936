// A small printf-like formatter over typed arguments: %s takes text, %d and %u integers, %x and %X
// integers in hexadecimal, %% a percent sign. A directive that does not fit its argument raises
// EConvertError instead of reading memory it was not given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace lumivo {

class TFormatArg {
public:
    TFormatArg(std::string_view text) : FValue(text) {}
    TFormatArg(const std::string& text) : FValue(std::string_view(text)) {}
    TFormatArg(const char* text) : FValue(std::string_view(text)) {}
    template <class T>
    requires std::is_integral_v<T> TFormatArg(T value) : FValue(static_cast<int64_t>(value)) {}

    const std::variant<std::string_view, int64_t>& Value() const { return FValue; }

private:
    std::variant<std::string_view, int64_t> FValue;
};

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);

}  // namespace lumivo
