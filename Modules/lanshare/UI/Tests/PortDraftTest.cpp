/*
 * Runs one table of port texts through PortDraft::number, which only parses, and PortDraft::port,
 * which also wants 1024 to 65535. Each row carries both expectations, so it shows which stage
 * turns a text down: "80" is a number but no port, while "9k" is not even a number.
 */
#include "PortDraft.h"

#include <gtest/gtest.h>

namespace lanshare {
namespace {

TEST(PortDraftTest, AcceptsSignedDecimalsInRangeOnly) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
        std::optional<std::int64_t> port;
    } cases[] = {
        {"1024", 1024, 1024},
        {"65535", 65535, 65535},
        {"1023", 1023, std::nullopt},
        {"65536", 65536, std::nullopt},
        {"80", 80, std::nullopt},
        {"+9000", 9000, 9000},
        {"09000", 9000, 9000},
        {"-9000", -9000, std::nullopt},
        {" 9000", std::nullopt, std::nullopt},
        {"9000 ", std::nullopt, std::nullopt},
        {"9k", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-9000", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"９０００", std::nullopt, std::nullopt},  // full-width digits are not ASCII digits
        {"9223372036854775807", INT64_MAX, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
    };
    // The text is printed on a mismatch because the loop would otherwise not tell which row
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(PortDraft::number(QString::fromUtf8(c.text)), c.number) << c.text;
        EXPECT_EQ(PortDraft::port(QString::fromUtf8(c.text)), c.port) << c.text;
    }
}

}  // namespace
}  // namespace lanshare
