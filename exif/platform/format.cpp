/*
 * Expands a format string directive by directive, using up one argument for each directive other
 * than %%. Plain characters are copied as they are. Each directive checks that its argument holds
 * the matching variant alternative, and otherwise raises EConvertError with the whole format in
 * the message. The same happens for a lone trailing "%" or for a directive with no argument left.
 * Arguments left over after the last directive are ignored.
 */
#include "exif/platform/format.h"

#include <charconv>

#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

[[noreturn]] void BadFormat(std::string_view format) {
    throw EConvertError("Format '" + std::string(format) + "' ungültig oder nicht kompatibel mit Argument");
}

// 'd' prints the value as signed. 'u', 'x' and 'X' take the same 64 bits as unsigned, so -1 gives
// "18446744073709551615" with %u and "ffffffffffffffff" with %x. Both fit the 32-byte buffer.
// to_chars writes lowercase hexadecimal, and 'X' uppercases it in place afterwards.
void AppendInteger(std::string& out, int64_t value, char directive) {
    char buffer[32];
    std::to_chars_result r{};
    switch (directive) {
        case 'd':
            r = std::to_chars(buffer, buffer + sizeof buffer, value);
            break;
        case 'u':
            r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value));
            break;
        default: {
            r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value), 16);
            if (directive == 'X') {
                for (char* p = buffer; p != r.ptr; ++p) {
                    if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
                }
            }
        }
    }
    out.append(buffer, r.ptr);
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A "%" as the last character has no directive letter after it.
        if (++i == format.size()) BadFormat(format);
        char directive = format[i];
        if (directive == '%') {
            out += '%';
            continue;
        }
        if (next == args.end()) BadFormat(format);
        const auto& value = next->Value();
        ++next;
        switch (directive) {
            case 's':
                if (!std::holds_alternative<std::string_view>(value)) BadFormat(format);
                out += std::get<std::string_view>(value);
                break;
            case 'd':
            case 'u':
            case 'x':
            case 'X':
                if (!std::holds_alternative<int64_t>(value)) BadFormat(format);
                AppendInteger(out, std::get<int64_t>(value), directive);
                break;
            default:
                BadFormat(format);
        }
    }
    return out;
}

}  // namespace lumivo
