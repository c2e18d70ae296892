#pragma once
// The shared number texts. Pure functions: any thread, the same text in every locale.
#include <QString>

namespace zent {

class ZentFormat {
public:
    static QString bytes(double value);     // "1.5 KB", steps of 1024, up to TB
    static QString rate(double value);      // bytes(value) + "/s"
    static QString duration(double seconds);  // "3秒", "2分钟", "1小时2分", "1天1小时"
    static QString compact(double value);   // "15.3K", "2.5M", "3.0B"
};

}  // namespace zent
