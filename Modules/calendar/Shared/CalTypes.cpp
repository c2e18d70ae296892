/*
 * Pads with zeros, 2025-3-5 giving "2025-03-05", so four-digit years sort as text.
 */
#include "calendar/Shared/CalTypes.h"

#include <cstdio>

namespace calendar {

std::string formatDate(int year, int month, int day) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

}  // namespace calendar
