#include "ZentProto/JSONNumberText.h"

#include "ZentProto/JSONValue.h"

#include <charconv>
#include <limits>

namespace zent {
namespace {

using namespace numberText;

[[noreturn]] void refuseNumber(const char* why) {
    throw JSONDecodeError(std::string("JSON 文本无法解析:") + why);
}

// Powers of ten a double holds exactly.
constexpr double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Exponents beyond this put any number we can be given far out of the double range either way.
constexpr std::int64_t exponentCap = 1'000'000;

}  // namespace

JSONNumber readJSONNumber(const char*& at, const char* end) {
    const char* const start = at;
    const char* p = at;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    if (p == end || !isDigit(*p)) refuseNumber("数字格式不对");

    // Up to 19 digits always fit 64 bits; longer numbers take the slow path below.
    std::uint64_t mantissa = 0;
    const char* const integerDigits = p;
    if (*p == '0') {
        ++p;
        if (p < end && isDigit(*p)) refuseNumber("数字以 0 开头");
    } else {
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8 && eightDigits(loadEight(p))) {
                mantissa = mantissa * 100000000 + eightDigitsValue(loadEight(p));
                p += 8;
            }
        }
        while (p < end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    }
    const std::ptrdiff_t integerCount = p - integerDigits;
    bool integer = true;
    std::ptrdiff_t fractionCount = 0;
    std::ptrdiff_t fractionZeros = 0;  // leading ones, for telling overflow from underflow
    if (p < end && *p == '.') {
        integer = false;
        const char* fraction = ++p;
        while (p < end && *p == '0') ++p;
        fractionZeros = p - fraction;
        while (p < end && isDigit(*p)) ++p;
        fractionCount = p - fraction;
        if (fractionCount == 0) refuseNumber("小数点后没有数字");
        if (integerCount + fractionCount <= 19)
            for (const char* d = fraction; d < p; ++d) mantissa = mantissa * 10 + static_cast<unsigned>(*d - '0');
    }
    std::int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        integer = false;
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        const char* digits = p;
        while (p < end && isDigit(*p)) {
            if (exponent < exponentCap) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (p == digits) refuseNumber("指数没有数字");
        if (negativeExponent) exponent = -exponent;
    }
    at = p;

    const bool exact = integerCount + fractionCount <= 19;
    if (integer && exact) {
        constexpr auto maxInt = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (!negative && mantissa <= maxInt) return {true, static_cast<std::int64_t>(mantissa), 0};
        if (negative && mantissa <= maxInt + 1) return {true, static_cast<std::int64_t>(0 - mantissa), 0};
        // Beyond the int range: converting the exact integer rounds to the nearest double.
        const double magnitude = static_cast<double>(mantissa);
        return {false, 0, negative ? -magnitude : magnitude};
    }
    if (exact) {
        const std::int64_t scale = exponent - fractionCount;
        // Both factors exact, so one rounding: the nearest double.
        if (mantissa == 0) return {false, 0, negative ? -0.0 : 0.0};
        if (mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            double value = static_cast<double>(mantissa);
            value = scale < 0 ? value / exactPowers[-scale] : value * exactPowers[scale];
            return {false, 0, negative ? -value : value};
        }
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(start, p, value);
    if (error == std::errc() && stop == p) return {false, 0, value};
    if (error != std::errc::result_out_of_range) refuseNumber("数字格式不对");
    // Out of range either way: the position of the first significant digit tells which.
    const bool wholePart = *integerDigits != '0';
    const std::int64_t magnitude = exponent + (wholePart ? integerCount : -fractionZeros);
    if (magnitude > 0) refuseNumber("数字超出范围");
    return {false, 0, negative ? -0.0 : 0.0};
}

}  // namespace zent
